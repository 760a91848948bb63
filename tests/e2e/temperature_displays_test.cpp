// The drive temperature in every display (-S, -S -V, -L, -L -d, -L -J)
// shows the same value: an NVMe word is unsigned Kelvin, also where a signed
// reading would turn it negative, and a SCSI reading of FFh is no valid
// reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cjson/cJSON.h>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

// Each test builds a one-drive host whose JSON carries a chosen raw temperature, then passes the
// expected text to ExpectViews. That helper runs the text displays, looks for one line in each,
// and finally reads the same value out of the JSON listing through FindMember. The raw value and
// the expected text are paired in each test's case table, and every case gets a fresh host.
const char kSasName[] = "/vmfs/devices/disks/naa.5e83a97300045b20";

std::string NvmeHost(unsigned int uiKelvin) {
  return R"({"drives": [{"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "QVFDNF41T9TNL-01",
    "serial": "QV4L60M20300977", "firmware": "EDFK21.3", "nn": 32, "pci": {"address": "0000:04:00.0",
    "vendor": "0x1f31", "device": "0x51b1", "subsystem_vendor": "0x1f31", "subsystem_device": "0x0120"},
    "namespaces": [{"id": 1, "blocks": 3750748848}], "smart": {"temperature_k": )" +
         std::to_string(uiKelvin) + "}}]}";
}

// The wwn has to agree with the digits after "naa." in kSasName, the name by which the commands
// address this drive.
std::string SasHost(unsigned int uiCelsius) {
  return R"({"drives": [{"id": "sas0", "type": "sas", "vendor": "QUVERA", "model": "W736DC-1600",
    "serial": "QV7D1C0045B2", "firmware": "C3A0", "sectors": 3125627568, "wwn": "5e83a97300045b20",
    "smart": {"temperature_c": )" +
         std::to_string(uiCelsius) + "}}]}";
}

// The first string member named strKey anywhere in the document.
const cJSON* FindMember(const cJSON* pItem, const char* strKey) {
  // The search is depth-first, so a match nested in an earlier member wins over a later sibling. A
  // null item skips the loop and yields null.
  for (const cJSON* p = pItem ? pItem->child : nullptr; p != nullptr; p = p->next) {
    // Array elements have no name, hence the null check. A member with the right name but no
    // string value is passed over, though its children are still searched.
    if (p->string != nullptr && std::string(p->string) == strKey && cJSON_IsString(p)) return p;
    if (const cJSON* pFound = FindMember(p, strKey)) return pFound;
  }
  return nullptr;
}

// strLine includes the text or line end after the number, so that 37 does not match a display of
// 370.
struct View {
  std::vector<std::string> args;
  std::string strLine;
};

// Each view shows its line, and -L -J names the value in "currentTemperature".
void ExpectViews(const std::vector<View>& views, const std::string& strDrive, const std::string& strValue) {
  for (const View& v : views) {
    const e2e::RunResult r = e2e::RunQpxcli(v.args);
    EXPECT_EQ(r.nExitStatus, 0) << r.strOut;
    EXPECT_NE(r.strOut.find(v.strLine), std::string::npos) << v.args[0] << " " << v.args[1] << "\n" << r.strOut;
  }
  const e2e::RunResult r = e2e::RunQpxcli({"-L", "-J", "-n", strDrive});
  // The output has to begin with the JSON document, because the parse starts at its first
  // character.
  cJSON* pDocument = cJSON_Parse(r.strOut.c_str());
  ASSERT_NE(pDocument, nullptr) << r.strOut;
  const cJSON* pTemperature = FindMember(pDocument, "currentTemperature");
  ASSERT_NE(pTemperature, nullptr) << r.strOut;
  // The comparison is on text because the value can be "N/A". The found item belongs to pDocument
  // and must be read before the delete.
  EXPECT_EQ(std::string(pTemperature->valuestring), strValue);
  cJSON_Delete(pDocument);
}

TEST(TemperatureDisplaysTest, AnNvmeWordIsUnsignedInEveryDisplay) {
  const struct {
    unsigned int uiKelvin;
    const char* strCelsius;
  } cases[] = {{0xFFFF, "65262"}, {0x8000, "32495"}, {310, "37"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strCelsius);
    simtest::SimHost host(NvmeHost(c.uiKelvin));
    const std::string t = c.strCelsius;
    ExpectViews({{{"-S", "-n", "vmhba1"}, " Device Temperature             " + t + " "},
                 {{"-S", "-V", "-n", "vmhba1"}, "Device Temperature             \t\t: " + t + " Celsius\n"},
                 {{"-L", "-n", "vmhba1"}, "Temp(C)              : " + t + "\n"},
                 {{"-L", "-d", "-n", "vmhba1"}, "Current Temp. (C)    : " + t + "\n"}},
                "vmhba1", t);
  }
}

TEST(TemperatureDisplaysTest, AScsiReadingOfFFhIsNotAvailable) {
  const struct {
    unsigned int uiCelsius;
    const char* strText;
  } cases[] = {{0xFF, "N/A"}, {0xFE, "254"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strText);
    simtest::SimHost host(SasHost(c.uiCelsius));
    const std::string t = c.strText;
    ExpectViews({{{"-S", "-n", kSasName}, "Current Temperature            " + t + "\t\tCurrent Temperature (C)\n"},
                 {{"-L", "-n", kSasName}, "Temp(C)              : " + t + "\n"}},
                kSasName, t);
  }
}

}  // namespace
