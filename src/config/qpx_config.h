// The maker's configuration values: product codes, form-factor codes, PCI
// identifiers, and the constants that the drives check. One place to change
// each. Values that were not given to us are distinct placeholders of the
// stated width, marked as such beside them. The simulated drives read this
// unit too, because they must accept what the maker's drives accept.
#pragma once

#include <cstdint>

namespace qpxconfig {

// ---- SATA product codes (two characters of the part number) ---------------
// Characters 11 and 12 of a SATA part number ("QVFD..." or "GUFD..."), one
// distinct code per model, in the order of the SATA product-code table.
// PLACEHOLDERS: the maker's codes were not given; replace each "S?" value
// with the real code.
constexpr char kSataProductCodeK260[] = "S0";         // placeholder
constexpr char kSataProductCodeH820[] = "S1";         // placeholder
constexpr char kSataProductCodeH840[] = "S2";         // placeholder
constexpr char kSataProductCodeH870[] = "S3";         // placeholder
constexpr char kSataProductCodeH820DC[] = "S4";       // placeholder
constexpr char kSataProductCodeJV240[] = "S5";        // placeholder
constexpr char kSataProductCodeJV310[] = "S6";        // placeholder
constexpr char kSataProductCodeH930[] = "S7";         // placeholder
constexpr char kSataProductCodeG620M[] = "S8";        // placeholder
constexpr char kSataProductCodeH840DC[] = "S9";       // placeholder
constexpr char kSataProductCodeG620E[] = "SA";        // placeholder
constexpr char kSataProductCodeH820IT[] = "SB";       // placeholder
constexpr char kSataProductCodeG640M[] = "SC";        // placeholder
constexpr char kSataProductCodeG580[] = "SD";         // placeholder
constexpr char kSataProductCodeJV470[] = "SE";        // placeholder
constexpr char kSataProductCodeS3R60[] = "SF";        // placeholder
constexpr char kSataProductCodeS6K20ECO[] = "SG";     // placeholder
constexpr char kSataProductCodeS6K20PRO[] = "SH";     // placeholder
constexpr char kSataProductCodeS6K20MAX[] = "SI";     // placeholder
constexpr char kSataProductCodeS6N30ECO[] = "SJ";     // placeholder
constexpr char kSataProductCodeS6N30PRO[] = "SK";     // placeholder
constexpr char kSataProductCodeS6N30MAX[] = "SL";     // placeholder
constexpr char kSataProductCodeS6N31[] = "SM";        // placeholder
constexpr char kSataProductCodeS6N32[] = "SN";        // placeholder
constexpr char kSataProductCodeRK710[] = "SO";        // placeholder
constexpr char kSataProductCodeS3W50[] = "SP";        // placeholder
constexpr char kSataProductCodeJV880[] = "SQ";        // placeholder
constexpr char kSataProductCodeS6T50PRO[] = "SR";     // placeholder
constexpr char kSataProductCodeS6T50MAX[] = "SS";     // placeholder
constexpr char kSataProductCodeS6T50BOOT[] = "ST";    // placeholder
constexpr char kSataProductCodeS6V80PRO[] = "SU";     // placeholder
constexpr char kSataProductCodeS6V80MAX[] = "SV";     // placeholder
constexpr char kSataProductCodeS6V80BOOT[] = "SW";    // placeholder

// ---- SAS product codes ------------------------------------------------------
// Characters 11 and 12 of a SAS part number ("QVFD..."), per SAS model. These
// are the codes the SAS probe of a SCSI device knows (not placeholders).
constexpr char kSasProductCodeW758DC[] = "BS";
constexpr char kSasProductCodeW736DC[] = "BT";
constexpr char kSasProductCodeW724DC[] = "BU";
constexpr char kSasProductCodeW759DC[] = "BW";

// ---- NVMe product codes -----------------------------------------------------
// Characters 11 and 12 of an NVMe part number ("QVFD..." or "GUFD..."), one
// distinct code per model. PLACEHOLDERS: the maker's codes were not given;
// replace each "N?" value with the real code.
constexpr char kNvmeProductCodeP8M60PRO[] = "N0";  // placeholder
constexpr char kNvmeProductCodeP8M60MAX[] = "N1";  // placeholder
constexpr char kNvmeProductCodeP4G10MAX[] = "N2";  // placeholder
constexpr char kNvmeProductCodeP4G10ECO[] = "N3";  // placeholder
constexpr char kNvmeProductCodeP4L60MAX[] = "N4";  // placeholder
constexpr char kNvmeProductCodeP4L60PRO[] = "N5";  // placeholder
constexpr char kNvmeProductCodeP4L75PRO[] = "N6";  // placeholder
constexpr char kNvmeProductCodeP4L75MAX[] = "N7";  // placeholder
constexpr char kNvmeProductCodeP9H60MAX[] = "N8";  // placeholder
constexpr char kNvmeProductCodeP9H60PRO[] = "N9";  // placeholder
constexpr char kNvmeProductCodeP5Y70[] = "NA";     // placeholder
constexpr char kNvmeProductCodeP1X80[] = "NB";     // placeholder
constexpr char kNvmeProductCodeP4J30ECO[] = "NC";  // placeholder
constexpr char kNvmeProductCodeP4J30PRO[] = "ND";  // placeholder
constexpr char kNvmeProductCodeP4J30MAX[] = "NE";  // placeholder
constexpr char kNvmeProductCodeP8P70ECO[] = "NF";  // placeholder
constexpr char kNvmeProductCodeP8P70PRO[] = "NG";  // placeholder
constexpr char kNvmeProductCodeP8P70MAX[] = "NH";  // placeholder
constexpr char kNvmeProductCodeP1X90[] = "NI";     // placeholder
constexpr char kNvmeProductCodeY3W2[] = "NJ";      // placeholder
constexpr char kNvmeProductCodeP8S90MAX[] = "NK";  // placeholder
constexpr char kNvmeProductCodeP8S90PRO[] = "NL";  // placeholder
constexpr char kNvmeProductCodeP1U70IT[] = "NM";   // placeholder
constexpr char kNvmeProductCodeP1Z40[] = "NN";     // placeholder
constexpr char kNvmeProductCodeP2Q60[] = "NO";     // placeholder
constexpr char kNvmeProductCodeP1W30[] = "NP";     // placeholder
constexpr char kNvmeProductCodeP1W50[] = "NQ";     // placeholder
constexpr char kNvmeProductCodeP1W50BGA[] = "NR";  // placeholder
constexpr char kNvmeProductCodeY9[] = "NS";        // placeholder
constexpr char kNvmeProductCodeP1Z60[] = "NT";     // placeholder
constexpr char kNvmeProductCodeY2S[] = "NU";       // placeholder
constexpr char kNvmeProductCodeP1Z40V[] = "NV";    // placeholder

// ---- Form-factor codes of part numbers --------------------------------------
// Characters 5 and 6 of a part number, one distinct code per row of the
// detailed form-factor table, in that table's row order; the text each code
// stands for is beside it (a text that several rows share gets a letter
// suffix). PLACEHOLDERS: the maker's codes were not given; replace each "F?"
// value with the real code.
constexpr char kFormFactorCode2_5Inch9_5mm[] = "F0";              // placeholder, "2.5-Inch-9.5mm"
constexpr char kFormFactorCodeFHFLx8[] = "F1";                    // placeholder, "FHFLx8"
constexpr char kFormFactorCodeFHHLx8[] = "F2";                    // placeholder, "FHHLx8"
constexpr char kFormFactorCode2_5Inch7mm[] = "F3";                // placeholder, "2.5-Inch-7mm"
constexpr char kFormFactorCode2_5Inch15mm[] = "F4";               // placeholder, "2.5-Inch-15mm"
constexpr char kFormFactorCodeCustomAFF1[] = "F5";                // placeholder, "Custom AFF1"
constexpr char kFormFactorCodeMSataWithPullTab[] = "F6";          // placeholder, "mSATA-with-pull-tab"
constexpr char kFormFactorCodeBarePcb2_5Inch[] = "F7";            // placeholder, "Bare-PCB-2.5-Inch 97.25mm x 66.65mm x 3.69mm"
constexpr char kFormFactorCodeHalfHeightHalfLengthX8[] = "F8";    // placeholder, "Half Height, Half Length x8"
constexpr char kFormFactorCodeMSata[] = "F9";                     // placeholder, "mSATA"
constexpr char kFormFactorCodeSLiC[] = "FA";                      // placeholder, "SLiC"
constexpr char kFormFactorCodeM2_8022[] = "FB";                   // placeholder, "M.2-8022"
constexpr char kFormFactorCode2_5Inch5mm[] = "FC";                // placeholder, "2.5-Inch-5mm"
constexpr char kFormFactorCodeHHHLx4[] = "FD";                    // placeholder, "HHHLx4"
constexpr char kFormFactorCodeM2_6022[] = "FE";                   // placeholder, "M.2-6022"
constexpr char kFormFactorCode2_5Inch7mmU3[] = "FF";              // placeholder, "2.5-Inch-7mm U.3"
constexpr char kFormFactorCode2_5Inch15mmU3[] = "FG";             // placeholder, "2.5-Inch-15mm U.3"
constexpr char kFormFactorCodeM2[] = "FH";                        // placeholder, "M.2"
constexpr char kFormFactorCodeHHHLCapacitorCard[] = "FI";         // placeholder, "HHHL Capacitor Card"
constexpr char kFormFactorCodeSLiCCapacitorCard[] = "FJ";         // placeholder, "SLiC Capacitor Card"
constexpr char kFormFactorCode2_5Inch15mmMemoryDaughter[] = "FK"; // placeholder, "2.5-Inch-15mm Memory Daughter"
constexpr char kFormFactorCodeHHHLMemoryDaughter[] = "FL";        // placeholder, "HHHL Memory Daughter"
constexpr char kFormFactorCodeSLiCMemoryDaughter[] = "FM";        // placeholder, "SLiC Memory Daughter"
constexpr char kFormFactorCode2_5Inch9_5mmB[] = "FN";             // placeholder, "2.5-Inch-9.5mm"
constexpr char kFormFactorCode2_5Inch7mmB[] = "FO";               // placeholder, "2.5-Inch-7mm"
constexpr char kFormFactorCodeBarePcb2_5InchB[] = "FP";           // placeholder, "Bare-PCB-2.5-Inch 97.25mm x 66.65mm x 3.69mm"
constexpr char kFormFactorCodeM2B[] = "FQ";                       // placeholder, "M.2"
constexpr char kFormFactorCode2_5in[] = "FR";                     // placeholder, "2.5in"
constexpr char kFormFactorCodeM2C[] = "FS";                       // placeholder, "M.2"
constexpr char kFormFactorCodeM2D[] = "FT";                       // placeholder, "M.2"
constexpr char kFormFactorCodeM2E[] = "FU";                       // placeholder, "M.2"

// ---- PCI identifiers ---------------------------------------------------------
// PCI vendor identifiers of the NVMe drives. PLACEHOLDERS: the values were
// not given; replace them with the real identifiers (the maker's value is
// the one the simulated demonstration host uses).
constexpr uint16_t kPciVendorIdMaker = 0x1F31;      // placeholder, the maker
constexpr uint16_t kPciVendorIdBrand = 0x1F32;      // placeholder, the consumer brand
constexpr uint16_t kPciVendorIdPartner = 0x1F33;    // placeholder, the partner vendor
constexpr uint16_t kPciVendorIdUsbBridge = 0x1F34;  // placeholder, the maker's USB bridge

// PCI device identifiers per NVMe model, with the vendor each is listed
// under. A model known under a second identifier has a second constant
// (suffix Alt, or the second vendor's name).
constexpr uint16_t kPciDeviceIdP4G10ECO = 0x5188;        // maker
constexpr uint16_t kPciDeviceIdP4G10MAX = 0x5189;        // maker
constexpr uint16_t kPciDeviceIdP8M60MAX = 0x5181;        // maker
constexpr uint16_t kPciDeviceIdP8M60PRO = 0x5180;        // maker
constexpr uint16_t kPciDeviceIdP8P70ECO = 0x5190;        // maker
constexpr uint16_t kPciDeviceIdP8P70MAX = 0x5192;        // maker
constexpr uint16_t kPciDeviceIdP8P70PRO = 0x5191;        // maker
constexpr uint16_t kPciDeviceIdP1X80 = 0x5410;           // maker; also P1X80S
constexpr uint16_t kPciDeviceIdP4J30ECO = 0x51A1;        // maker
constexpr uint16_t kPciDeviceIdP4J30ECOAlt = 0x5000;     // maker
constexpr uint16_t kPciDeviceIdP4J30MAX = 0x51A3;        // maker
constexpr uint16_t kPciDeviceIdP4J30PRO = 0x51A2;        // maker
constexpr uint16_t kPciDeviceIdY3 = 0x2263;              // brand
constexpr uint16_t kPciDeviceIdY8 = 0x5410;              // brand
constexpr uint16_t kPciDeviceIdP8S90PRO = 0x51B1;        // maker
constexpr uint16_t kPciDeviceIdP8S90PROPartner = 0x0557; // partner
constexpr uint16_t kPciDeviceIdP8S90MAX = 0x51B2;        // maker
constexpr uint16_t kPciDeviceIdP1U70IT = 0x6001;         // maker
constexpr uint16_t kPciDeviceIdP1U70ITAlt = 0x2263;      // maker
constexpr uint16_t kPciDeviceIdP8S90ECO = 0x51B0;        // maker
constexpr uint16_t kPciDeviceIdP1Z40 = 0x5405;           // maker
constexpr uint16_t kPciDeviceIdP1Z40Brand = 0x5409;      // brand
constexpr uint16_t kPciDeviceIdY3W2 = 0x5403;            // brand
constexpr uint16_t kPciDeviceIdP1X90 = 0x5404;           // maker
constexpr uint16_t kPciDeviceIdR7 = 0x5600;              // USB bridge
constexpr uint16_t kPciDeviceIdP1Z40V = 0x5406;          // maker
constexpr uint16_t kPciDeviceIdP4L60PRO = 0x51C0;        // maker
constexpr uint16_t kPciDeviceIdP4L60PROAlt = 0x6000;     // maker
constexpr uint16_t kPciDeviceIdP4L60MAX = 0x51C1;        // maker
constexpr uint16_t kPciDeviceIdP1Z60 = 0x5408;           // maker
constexpr uint16_t kPciDeviceIdY6 = 0x540A;              // brand
constexpr uint16_t kPciDeviceIdY2S = 0x5412;             // brand
constexpr uint16_t kPciDeviceIdPRYLE = 0x51C2;           // maker
constexpr uint16_t kPciDeviceIdP2Q60 = 0x5407;           // maker
constexpr uint16_t kPciDeviceIdP1W50 = 0x5411;           // maker
constexpr uint16_t kPciDeviceIdY9 = 0x5407;              // brand
constexpr uint16_t kPciDeviceIdP3H10 = 0x6002;           // maker
constexpr uint16_t kPciDeviceIdP4L75PRO = 0x51C3;        // maker
constexpr uint16_t kPciDeviceIdP4L75MAX = 0x51C4;        // maker
constexpr uint16_t kPciDeviceIdP9H60PRO = 0x51C5;        // maker
constexpr uint16_t kPciDeviceIdP9H60MAX = 0x51C6;        // maker
constexpr uint16_t kPciDeviceIdP3H30 = 0x6003;           // maker
constexpr uint16_t kPciDeviceIdP5Y70 = 0x51C7;           // maker
constexpr uint16_t kPciDeviceIdP1W30 = 0x5413;           // maker
constexpr uint16_t kPciDeviceIdP1W50BGA = 0x5414;        // maker

// ---- PCI identities of NVMe discovery ----------------------------------------
// A vendor and device identifier pair of a PCI function.
struct PCI_IDENTITY {
  uint16_t usVendorId;
  uint16_t usDeviceId;
};
// The host's PCI device list names an NVMe adapter as one of the maker's
// drives when its line carries one of these pairs.
constexpr PCI_IDENTITY kNvmeDiscoveryIdentities[] = {
    {kPciVendorIdMaker, kPciDeviceIdP8M60PRO},           // 5180h
    {kPciVendorIdMaker, kPciDeviceIdP8M60MAX},           // 5181h
    {kPciVendorIdMaker, kPciDeviceIdP8P70PRO},           // 5191h
    {kPciVendorIdMaker, kPciDeviceIdP8P70MAX},           // 5192h
    {kPciVendorIdMaker, kPciDeviceIdP8S90ECO},           // 51B0h
    {kPciVendorIdMaker, kPciDeviceIdP8S90PRO},           // 51B1h
    {kPciVendorIdMaker, kPciDeviceIdP8S90MAX},           // 51B2h
    {kPciVendorIdMaker, kPciDeviceIdP8S90PROPartner},    // 0557h, under the maker's vendor id
    {kPciVendorIdMaker, kPciDeviceIdP4J30ECO},           // 51A1h
    {kPciVendorIdMaker, kPciDeviceIdP4J30PRO},           // 51A2h
    {kPciVendorIdMaker, kPciDeviceIdP4J30MAX},           // 51A3h
    {kPciVendorIdMaker, 0x5402},                         // no catalogue model of its own
    {kPciVendorIdMaker, kPciDeviceIdP4G10ECO},           // 5188h
    {kPciVendorIdMaker, kPciDeviceIdP4G10MAX},           // 5189h
    {kPciVendorIdBrand, 0x5402},
};
// The PCI functions that the driver-presence check counts as the maker's
// NVMe drives (in the host's "lspci -p" list).
constexpr PCI_IDENTITY kNvmeCountIdentities[] = {
    {kPciVendorIdMaker, kPciDeviceIdP8M60PRO},  // 5180h
    {kPciVendorIdMaker, kPciDeviceIdP8M60MAX},  // 5181h
    {kPciVendorIdMaker, 0x5402},
    {kPciVendorIdMaker, kPciDeviceIdP4G10ECO},  // 5188h
    {kPciVendorIdMaker, kPciDeviceIdP4G10MAX},  // 5189h
    {kPciVendorIdBrand, 0x5402},
};
// The maker's controllers whose PCI Express capability sits at offset 70h of
// the configuration space (for all others the capability list is walked).
constexpr uint16_t kPciExpressCapabilityAt70hDeviceIds[] = {
    0x5180, 0x5181, 0x5190, 0x5191, 0x5192, 0x51B0, 0x51B1, 0x51B2, 0x51A1, 0x51A2, 0x51A3,
};

// ---- Vendor-unique guard values ---------------------------------------------

// CDW11 of the NVMe vendor action (opcode FCh, CDW10 3) that unlocks all
// vendor-unique commands, and of the one that locks them again (32 bits each).
// PLACEHOLDERS: the maker's codes were not given; replace both.
constexpr uint32_t kNvmeVuUnlockAllCode = 0x554E4C4B;  // placeholder ("UNLK")
constexpr uint32_t kNvmeVuLockCode = 0x4C4F434B;       // placeholder ("LOCK")

// The SATA vendor-unique command set: signatures carried in count, LBA low,
// mid and high (first character in the count), the guard pair in LBA 39:32
// and 47:40, the vendor sanitize-abort signature in LBA 31:0 (LBA 7:0
// first), and the tag of the SCT event-log control (parameter bytes 0-3).
// PLACEHOLDERS: the maker's values were not given; replace each.
constexpr char kSataVuUnlockSignature[4] = {'U', 'N', 'L', 'K'};     // placeholder
constexpr char kSataVuUnlockAllSignature[4] = {'U', 'A', 'L', 'L'};  // placeholder
constexpr char kSataVuLockSignature[4] = {'L', 'O', 'C', 'K'};       // placeholder
constexpr uint8_t kSataVuGuardPair[2] = {0x5A, 0xA5};                // placeholder
constexpr uint8_t kSataVuSanitizeAbortSignature[4] = {0x41, 0x62, 0x72, 0x74};  // placeholder
constexpr char kSataSctEventLogTag[4] = {'E', 'V', 'L', 'G'};        // placeholder

// The change-definition check value (CDW11 bits 23-0 of the capacity
// change-definition command, opcode C0h): three bytes, bits 23-16, 15-8 and
// 7-0, computed from the last eight characters of the drive's serial number
// and the four bytes of the user's 32-bit key. It proves to the drive that
// the requester holds the key for this drive. The key itself is the user's
// and is never stored. PLACEHOLDER: the drive defines how the bytes are
// formed; this mix (FNV-1a over the eight characters, then the key's bytes
// from the most significant, folded to 24 bits) stands in until the maker's
// rule replaces it. strLast8 points at exactly eight characters.
constexpr uint32_t kCdcCheckMask = 0x00FFFFFF;
inline uint32_t ComputeCdcCheck(const char* strLast8, uint32_t uiKey) {
  uint32_t uiHash = 2166136261u;
  for (int i = 0; i < 8; ++i) {
    uiHash = (uiHash ^ static_cast<uint8_t>(strLast8[i])) * 16777619u;
  }
  for (int nShift = 24; nShift >= 0; nShift -= 8) {
    uiHash = (uiHash ^ ((uiKey >> nShift) & 0xFFu)) * 16777619u;
  }
  return (uiHash ^ (uiHash >> 24)) & kCdcCheckMask;
}

// ---- NVMe admin pass-through ------------------------------------------------

// Largest data buffer the pass-through command allocates (DATA-LEN, bytes).
constexpr uint32_t kPassthruMaxDataLength = 16u * 1024u * 1024u;

// ---- NVMe vendor-specific protocol -------------------------------------------

// The 32-bit key that drives of the Tirnel group expect at the start of an
// event-log marker payload. PLACEHOLDER: the drives' value was not given.
constexpr uint32_t kNvmeVsMarkerKey = 0x4D524B52;  // placeholder ("MRKR")

// The largest answer the host takes from one exchange (a read-too-small size
// or the total of the segments); a drive that reports more is refused.
constexpr uint32_t kNvmeVsAnswerSizeCap = 64u * 1024u * 1024u;

// NAND trim addresses, sent 15 at a time. The first entries of the vRLC,
// cRLC and NAND tables and the whole tempco list are the drives' own; the
// rest of the three tables are PLACEHOLDERS (distinct values in the drives'
// ranges) until the drives' data is supplied.
constexpr uint16_t kNvmeTrimAddressesVRLC[] = {
    0, 4, 1, 3, 5, 2, 6, 8, 12, 9,  // given; the rest are placeholders
    7, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
    24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35,
    36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
    48, 49, 50, 51, 52, 53, 54, 55,
};
constexpr uint16_t kNvmeTrimAddressesCRLC[] = {
    0x501, 0x503, 0x502, 0x504, 0x509,  // given; the rest are placeholders
    0x505, 0x506, 0x507, 0x508, 0x50A, 0x50B, 0x50C,
    0x50D, 0x50E, 0x50F, 0x510, 0x511, 0x512, 0x513, 0x514, 0x515, 0x516, 0x517, 0x518,
    0x519, 0x51A, 0x51B, 0x51C, 0x51D, 0x51E, 0x51F, 0x520, 0x521, 0x522, 0x523, 0x524,
    0x525, 0x526, 0x527, 0x528, 0x529, 0x52A, 0x52B, 0x52C, 0x52D, 0x52E, 0x52F, 0x530,
    0x531, 0x532, 0x533, 0x534, 0x535, 0x536, 0x537, 0x538, 0x539, 0x53A, 0x53B, 0x53C,
    0x53D, 0x53E, 0x53F, 0x540, 0x541, 0x542, 0x543, 0x544, 0x545, 0x546, 0x547, 0x548,
    0x549, 0x54A, 0x54B, 0x54C, 0x54D, 0x54E, 0x54F, 0x550, 0x551, 0x552, 0x553, 0x554,
    0x555, 0x556, 0x557, 0x558, 0x559, 0x55A, 0x55B, 0x55C, 0x55D, 0x55E, 0x55F, 0x560,
    0x561, 0x562,
};
constexpr uint16_t kNvmeTrimAddressesNAND[] = {
    0x520, 0x521, 0x522, 0x523, 0x544,  // given; the rest are placeholders
    0x524, 0x525, 0x526, 0x527, 0x528, 0x529, 0x52A,
    0x52B, 0x52C, 0x52D, 0x52E, 0x52F, 0x530, 0x531, 0x532, 0x533, 0x534, 0x535, 0x536,
    0x537, 0x538, 0x539, 0x53A, 0x53B, 0x53C, 0x53D, 0x53E, 0x53F, 0x540, 0x541, 0x542,
    0x543, 0x545, 0x546, 0x547, 0x548, 0x549, 0x54A, 0x54B, 0x54C, 0x54D, 0x54E, 0x54F,
    0x550, 0x551, 0x552, 0x553, 0x554, 0x555, 0x556, 0x557, 0x558, 0x559, 0x55A, 0x55B,
    0x55C, 0x55D, 0x55E, 0x55F, 0x560, 0x561, 0x562, 0x563, 0x564, 0x565, 0x566, 0x567,
    0x568, 0x569, 0x56A, 0x56B, 0x56C, 0x56D, 0x56E, 0x56F, 0x570, 0x571, 0x572, 0x573,
    0x574, 0x575, 0x576, 0x577, 0x578, 0x579, 0x57A, 0x57B, 0x57C, 0x57D, 0x57E, 0x57F,
    0x580,
};
constexpr uint16_t kNvmeTrimAddressesTempco[] = {
    7, 15, 23, 31, 39, 47, 55, 63, 64, 66, 68, 70, 72, 74, 76, 385,
};
static_assert(sizeof kNvmeTrimAddressesVRLC / sizeof kNvmeTrimAddressesVRLC[0] == 56, "56 vRLC addresses");
static_assert(sizeof kNvmeTrimAddressesCRLC / sizeof kNvmeTrimAddressesCRLC[0] == 98, "98 cRLC addresses");
static_assert(sizeof kNvmeTrimAddressesNAND / sizeof kNvmeTrimAddressesNAND[0] == 97, "97 NAND trim addresses");
static_assert(sizeof kNvmeTrimAddressesTempco / sizeof kNvmeTrimAddressesTempco[0] == 16, "16 tempco addresses");
// ---- Model designations accepted by the package updater ---------------------

// The designations a firmware package may name with -U -m, in the order the
// refusal lists them (72).
// PLACEHOLDERS: the maker's lists were not given; these are the catalogue's
// SATA designations without K260, followed by its first NVMe designations.
constexpr const char* kPackageUpdateModels[] = {
    "G620M", "G620E", "G640M", "G580", "H820", "H820DC", "H820IT", "H820ITL", "H840", "H840DC",
    "H870", "H930", "JV240", "JV310", "JV470", "RK130", "RK280", "3R60", "3R80", "6K20ECO",
    "6K20PRO", "6K20MAX", "RK350", "6N30ECO", "6N30PRO", "6N30MAX", "JV620", "6N31", "6N32",
    "RK710", "3W50", "JV880", "RK590", "RK591", "6T50MAX", "6T50PRO", "6T50BOOT", "JV621",
    "RK592", "RK593", "RK594", "JV624", "DASK1", "6V80MAX", "6V80PRO", "6V80BOOT", "4G10ECO",
    "4G10MAX", "8M60MAX", "8M60PRO", "8P70ECO", "8P70MAX", "8P70PRO", "SKARUL", "1X80", "4J30ECO",
    "4J30MAX", "4J30PRO", "Y3", "Y8", "8S90PRO", "8S90MAX", "1U70IT", "8S90ECO", "1Z40", "1X80S",
    "Y3W2", "1X90", "R7", "1Z40V", "4L60PRO", "4L60MAX",
};
// The automatic update accepts the first 66 of them.
constexpr int kAutoUpdateModelCount = 66;

// ---- TCG security protocol ---------------------------------------------------

// Host session number sent in every StartSession (16 bits). PLACEHOLDER: the
// value was left open; the TPer echoes whatever is sent.
constexpr uint16_t kTcgHostSessionNumber = 0x4851;  // placeholder

// ---- Run-time libraries -------------------------------------------------------

// The RAID controller management library, opened by this absolute path only
// (never by bare name through the loader's search path: the tool runs as
// root). PLACEHOLDER: the install folder was not given; set the host's one.
constexpr char kRaidLibraryPath[] = "/opt/quvera/lib/libstorelib.so";  // placeholder

// The PCI access library (configuration space of the PCIe mailbox), opened
// by this absolute path only. PLACEHOLDER: the host's folder of the library.
constexpr char kPciLibraryPath[] = "/lib/libpci.so";  // placeholder

// ---- PCIe mailbox of the Drevik family ----------------------------------------

// Vendor registers of the controller's configuration space (32-bit).
constexpr int kDrevikRegWindowCommand = 0x54;   // 2, bits 8-15 = window address bits 32-39
constexpr int kDrevikRegWindowAddress = 0x58;   // window address bits 0-31
constexpr int kDrevikRegWindowAddressHigh = 0x5C;
constexpr int kDrevikRegWindowData = 0x60;      // the word at the window address
constexpr int kDrevikRegMailboxControl = 0x64;  // 1 begin, 2 submit
constexpr int kDrevikRegMailboxData = 0x68;     // command words in, first reply word out
constexpr int kDrevikRegMailboxStatus = 0x6C;   // bits 0-15 done (1), bits 16-31 count
constexpr uint32_t kDrevikWindowRead = 2;
constexpr uint32_t kDrevikMailboxBegin = 1;
constexpr uint32_t kDrevikMailboxSubmit = 2;
constexpr uint32_t kDrevikMailboxDone = 1;
constexpr uint32_t kDrevikMailboxTimeoutCount = 1000;  // bits 16-31 at this value: timed out
// Task identifiers and opcodes of the mailbox commands this program sends.
constexpr uint32_t kDrevikTaskController = 0;  // DREVIK_CTRL_MGR_TASKID
constexpr uint32_t kDrevikTaskPcie = 2;        // DREVIK_PCIE_MGR_TASKID
constexpr uint32_t kDrevikOpcodePrepare = 0x4043;
constexpr uint32_t kDrevikPrepareParameter = 0x1002EFF4;
constexpr uint32_t kDrevikOpcodeDumpEventLog = 8;  // VIPC_DUMP_EVENT_LOG
// Bytes of controller memory the event-log dump covers.
constexpr uint32_t kDrevikEventLogBytes = 524288;

// ---- NVMe firmware and physical capacity guards -----------------------------

// CDW12 of the firmware image download and commit to slot 1 of P8M60MAX and
// P8M60PRO, and CDW10 of the physical capacity lock (C4h) and unlock (C8h)
// commands (32 bits each).
// PLACEHOLDERS: the maker's values were not given; replace all three.
constexpr uint32_t kNvmeFirmwareSlot1Guard = 0x46573153;   // placeholder ("FW1S")
constexpr uint32_t kNvmePcmLockGuard = 0x50434C4B;         // placeholder ("PCLK")
constexpr uint32_t kNvmePcmUnlockGuard = 0x5043554C;       // placeholder ("PCUL")

// ---- Host limits -------------------------------------------------------------
// Upper bound on the run time of one host program (esxcli, lspci, tar, ...):
// a slow host listing takes seconds, a hung program never ends. A program
// still running at the bound is ended and counts as failed.
constexpr unsigned int kHostProgramTimeLimitMs = 600u * 1000u;

// ---- Erase and over-provisioning --------------------------------------------

// The ATA user password the over-provisioning change sets and erases with on
// a drive without sanitize (6 ASCII characters).
// PLACEHOLDER: the maker's password was not given; replace it.
constexpr char kOverProvisioningErasePassword[] = "QVOP19";  // placeholder
static_assert(sizeof kOverProvisioningErasePassword == 7, "6 characters and the terminating zero");

// Sanitize and crypto scramble progress is polled once a second and given up
// (32, sanitize still in progress) after this long on the drive's clock.
constexpr unsigned int kSanitizePollIntervalMs = 1000;
constexpr unsigned int kSanitizePollLimitS = 4 * 60 * 60;

// A self-test still in progress is given up after this many times its
// polling time and this slack on the drive's clock.
constexpr unsigned int kSelfTestWaitIntervals = 4;
constexpr unsigned int kSelfTestWaitSlackS = 10 * 60;
// A test followed by its percentage (SAS, NVMe) is given up once that has
// not moved for this long: an extended test of a day moves 1 % in about
// 15 minutes, so the window is well above that.
constexpr unsigned int kSelfTestStallS = 2 * 60 * 60;

// ---- Firmware packages: stage product codes ---------------------------------
// The two characters that open every stage folder of a multi-stage package
// for a SATA model group, and the alternative codes a later stage may carry.
// PLACEHOLDERS: the maker's codes were not given; replace each value.
constexpr char kStageCodeJV470Group[] = "P1";     // placeholder: JV470, S3R60, S3R80
constexpr char kStageCodeS6K20Group[] = "P2";     // placeholder: S6K20ECO/PRO/MAX
constexpr char kStageCodeS6N30Group[] = "P3";     // placeholder: S6N30ECO/PRO/MAX
constexpr char kStageCodeRK710Group[] = "P4";     // placeholder: RK710, JV880, S3W50
constexpr char kStageCodeS3W50Alt[] = "P5";       // placeholder: S3W50 when the first stage opens "3W50"
constexpr char kStageCodeS6T50Group[] = "P6";     // placeholder: S6T50MAX/PRO/BOOT
constexpr char kStageAltCodeRK710[] = "Q1";       // placeholder
constexpr char kStageAltCodeS3W50First[] = "Q2";  // placeholder
constexpr char kStageAltCodeS3W50Second[] = "Q3"; // placeholder

// ---- Firmware packages: form factors of the part number ---------------------
// Form-factor codes of the part number that a package's form_factor names.
constexpr const char* kPackageU2Codes[] = {kFormFactorCode2_5Inch7mm, kFormFactorCode2_5Inch15mm};
constexpr const char* kPackageM2Codes[] = {kFormFactorCodeM2, kFormFactorCodeM2_8022};

// ---- NVMe vendor logs -------------------------------------------------------
// Activation value of the Phison controller's vendor commands (CDW13 of admin
// opcode D0h, 32 bits). PLACEHOLDER: the controller maker's value was not
// given; replace it.
constexpr uint32_t kPhisonVucActivationKey = 0x50485631;  // placeholder ("PHV1")
// Piece size of the common logs when the drive reports no transfer limit
// (MDTS 0), in dwords.
constexpr uint32_t kCommonLogPieceDwordsNoMdts = 16384;
// Largest SMI entry transfer unit in 512-byte sectors (the entry buffer holds
// 64 KiB); a header beyond it, or of 0, is refused.
constexpr uint32_t kSmiMaxTransferUnit = 128;
// Caps on sizes a drive reports before they size a buffer or a loop: a
// common log or a vendor dump of debug data (E6h, E7h, E9h) in bytes, SMI
// event-log entries, Phison blocks x pages.
constexpr uint64_t kVendorLogMaxBytes = 256ull << 20;
// 4096-byte reads of one Drevik debug-data log (200 MiB) after which a log
// that never sends its end mark is cut.
constexpr unsigned int kDrevikLogMaxReads = 51200;
constexpr uint64_t kSmiMaxEntries = 16384;
constexpr uint64_t kPhisonMaxPages = 1ull << 20;

// ---- Debug data --------------------------------------------------------------
// Largest persistent event log (its header's total length, bytes) that a
// debug-data package reads; a longer one is recorded as failed, not read.
constexpr uint64_t kPersistentEventLogMaxBytes = 256ull << 20;
// Largest workload log (20-byte header and both types' entry areas) the
// debug data assembles from the drive's reported counts and sizes.
constexpr uint64_t kSataWorkloadLogMaxBytes = 64ull << 20;

// ---- Zoned namespaces -----------------------------------------------------

// Largest zone report buffer (descriptor count x 64 + 64 bytes) a report
// zones request may ask for; a larger count is refused before any command.
constexpr unsigned long long kMaxZoneReportBytes = 16ull * 1024 * 1024;

}  // namespace qpxconfig
