/*
 * Holds the syntax line of each main option as a constant table of string pieces and hands it out
 * by flag. GetMainOptionSyntax wraps the matching table with its piece count and option word; the
 * result only points at static data, so it can be copied freely and never has to be released. The
 * usage-error report and the detailed help both draw on it, so an edit here changes both.
 */
#include "cli/usage_syntax.h"

#include "cli/run_options.h"

namespace {

const char* const kListSyntax[] = {
    "qpxcli -L [-d|-P|-i|-j <json-file>|-J|-f <feature-id>] [-n <device-name>] [-h ] [-r ] [-s "
    "<out-filename>] \n"};

// Two pieces, not four: neighbouring literals without a comma are joined by the compiler, and only
// the comma starts a new piece. The blank that separates the two pieces is the first character of
// the second.
const char* const kSmartSyntax[] = {
    "qpxcli -S [-i] [-V] [-l <log-type[0 | 1 | 2 | 3 | 6 | 7]>] [-p [-j <json-file>] [-J]] [-w "
    "<test-span1,test-span2,...,test-span5>]",
    " [-t <Self-test type[0 | 1 | 2 | 3 | 4 | 5]>] [-g <gpl-log-address>] [-n <device-name>] [-r] "
    "[-s <out-filename>] [-b <bin-file-name>]\n"};

const char* const kManageSyntax[] = {
    "qpxcli -M [-k <value> | -l <state-value> | -u <value> | -i <value> | -w <state-value> | -p "
    "<state-value> | -P <state-value> | -o <Max Address> | -O <size in GB> | -q <value> | -z "
    "<value>] -n <device-name> [-r] [-s <out-filename>]\n"};

const char* const kFirmwareSyntax[] = {
    "qpxcli -F [ [-U <fw-image-file> | -S <fw-slot> | -A] [-l] [-m <fw select>]] | [-B "
    "<boot-img-file> [-S <bp-slot] ] | [-S <bp-slot> -E ] -n <device-name> [ -r] [ -s "
    "<out-filename> ] \n"};

const char* const kEraseSyntax[] = {
    "qpxcli -X [-B | -p <password> | -P -p <PSID> | -S | -O <pattern> [-c <overwrite count> | -i] "
    "| -D <config-file> ] -n <device-name> [-r] [-s <out-filename>] \n"};

const char* const kShutdownSyntax[] = {"qpxcli -Z -n <device-name> [-r] [-s <out-filename>] \n"};

const char* const kDriverSyntax[] = {"qpxcli -D -n <device-name> [-r] [-s <out-filename>] \n"};

const char* const kHelpSyntax[] = {"qpxcli -h [-c] [-t] [-s] [-n <device-name>] \n"};

const char* const kVersionSyntax[] = {"qpxcli -V [-a] [-v] [-r] [-s <out-filename>] \n"};

const char* const kUnifiedSyntax[] = {
    "qpxcli -T <UBI img-file> [ [-n <device-name> [-o]] [-i <firmware-slot>]] [-r] [-s "
    "<out-filename>] \n"};

const char* const kDebugDataSyntax[] = {
    "qpxcli -P <zip file name> -n <device-name> | -b <B:D:F> [-l <debug-level>] [-r] [-s "
    "<out-filename>] [-t <pull-size>]\n"};

const char* const kCommandDumpSyntax[] = {
    "qpxcli -C [[-Z] -i [-a <namespace id>] | -b | -f <feature-code> -c <sector-count> -l <lba> ] "
    "-n <device-name> [-r] [-s <out-filename>]\n"};

const char* const kFormatUnitSyntax[] = {
    "qpxcli -J [ -b <NumBlocks> -l <Block Size> ] [ -p <Protection Type> [-e <Protection Interval "
    "Exponent>]] [ -d ] [ -c ] [ -f ] -n <device-name>\n"};

// Six pieces that print as one line, since only the last ends with a line break. Nothing is put
// between pieces, so any blank wanted at a joint has to be inside one of the strings. The text
// contains a percent sign and must therefore be printed as an argument of "%s", not as a format.
const char* const kNamespaceSyntax[] = {
    "qpxcli -N [ -l | [[-c -b <namespace size> | -a <lba index> | -o | -v | -u | -p |",
    "| -i] | -d <namespace ID>] -y] -q <% of TLC as SLC> -w",
    "| [-f <namespace ID> -m <metadata size> -g <lba data size> | -j <secure erase> | ",
    "-p <protection info> | -i | -t] ",
    "| [-Z [-R -a <nsID> [-l <Start-LBA>] [-q <State>] [-d <No of Descriptors>] [-p ] [-x ]] | "
    "[-M -a <nsID> [-l <Start-LBA>] -q <ZSA> [-x]] | [-C -a <nsID> -r]] ",
    "| [-S <namespace ID> -H <Selftest Type>] -n <NVME device-name> [-r ] [-s <out-filename>]\n"};

// The array is taken by reference so that N comes from its type: kSmartSyntax gives 2 and
// kNamespaceSyntax 6. Adding a piece to a table needs no count to be changed.
template <size_t N>
USAGE_SYNTAX Syntax(const char* const (&pieces)[N], const char* strOption) {
  return {pieces, N, strOption};
}

}  // namespace

// Each case pairs a table with its option letter by hand. The letter is what the error report
// prints after "qpxcli", so a wrong pairing would send the user to the help of another option.
USAGE_SYNTAX GetMainOptionSyntax(int nMainFlag) {
  switch (nMainFlag) {
    case SSD_LIST_FLAG: return Syntax(kListSyntax, "-L");
    case SSD_SMART_FLAG: return Syntax(kSmartSyntax, "-S");
    case SSD_MANAGE_FLAG: return Syntax(kManageSyntax, "-M");
    case SSD_FIRMWARE_FLAG: return Syntax(kFirmwareSyntax, "-F");
    case SSD_FORMAT_FLAG: return Syntax(kEraseSyntax, "-X");
    case SSD_SHUTDOWN_FLAG: return Syntax(kShutdownSyntax, "-Z");
    case SSD_DRIVER_FLAG: return Syntax(kDriverSyntax, "-D");
    case SSD_HELP_FLAG: return Syntax(kHelpSyntax, "-h");
    case SSD_VERSION_FLAG: return Syntax(kVersionSyntax, "-V");
    case SSD_UNIF_IMG_FLAG: return Syntax(kUnifiedSyntax, "-T");
    case SSD_DEBUG_FLAG: return Syntax(kDebugDataSyntax, "-P");
    case SSD_COMMAND_DUMP_FLAG: return Syntax(kCommandDumpSyntax, "-C");
    case SSD_MANAGE_NAMESPACE_FLAG: return Syntax(kNamespaceSyntax, "-N");
    case SSD_FORMAT_UNIT_FLAG: return Syntax(kFormatUnitSyntax, "-J");
    // Callers tell a missing syntax by nPieces being 0. The two pointers are null then and must
    // not be used before that check.
    default: return {nullptr, 0, nullptr};
  }
}
