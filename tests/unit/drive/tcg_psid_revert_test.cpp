// The PSID revert through QPXPSIDRevert against the simulated TPers: each
// security subsystem class, wrong and locked-out PSIDs, a refused revert, a
// TPer that never delivers, the PSID rule and the log.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "cmdset/tcg_command.h"
#include "cmdset/tcg_method.h"
#include "drive/drive_enumeration.h"
#include "drive/qpx_api.h"
#include "sim/json_util.h"
#include "sim_fixture.h"
#include "tcg_host.h"

namespace {

// Must match strDriveId of the listed drive character for character, because Listing::Find
// compares whole names. The NVMe drives are listed under their adapter name, such as "vmhba1",
// instead.
constexpr const char* kSasDevice = "/vmfs/devices/disks/naa.5e83a97300045b20";
constexpr const char* kRk590 =
    "/vmfs/devices/disks/t10.ATA_____Bellwin_WK480RK590SSD1__________________50026B7784A1C3F2____";

// A snapshot of the drive table, taken when it is constructed. The simulated host must exist
// before it, and a later status needs a new Listing. Pointers from Find point into the table and
// end with it.
struct Listing {
  std::unique_ptr<ALL_DRIVE_INFO> pTable{new ALL_DRIVE_INFO()};
  Listing() {
    memset(pTable.get(), 0, sizeof(ALL_DRIVE_INFO));
    // Type 0 lists NVMe, SAS and SATA drives together, which kRows relies on. EXPECT is used
    // because gtest's ASSERT macros return from the function and do not compile in a constructor.
    EXPECT_EQ(QPXGetAllDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(0), false), QPX_STATUS_SUCCESS);
  }
  PDRIVE_INFO Find(const char* strDevice) {
    for (int i = 0; i < pTable->nDriveCount; ++i)
      if (strcmp(pTable->aDriveInfo[i].strDriveId, strDevice) == 0) return &pTable->aDriveInfo[i];
    // This failure does not stop the test, so the caller carries on with the null pointer.
    ADD_FAILURE() << "no drive " << strDevice;
    return nullptr;
  }
};

// Looks into the simulator's own record by its id, such as "nvme0", not by device name. Tests can
// so compare what the drive holds with what the enumeration reports. An unknown id gives nullptr.
const cJSON* TperState(const char* strId) {
  sim::DRIVE_REF ref;
  if (!sim::FindDriveById(strId, &ref)) return nullptr;
  return sim::JsonItem(ref.pEntry, "tcg");
}

// Reads "media" from the drive entry itself, not from its "tcg" part. An unknown id gives "", the
// same text the tests expect for media that was not erased.
std::string Media(const char* strId) {
  sim::DRIVE_REF ref;
  return sim::FindDriveById(strId, &ref) ? sim::JsonText(ref.pEntry, "media") : "";
}

// A log that cannot be opened reads as empty text, so a search that finds nothing does not prove
// that a log was written.
std::string LogText(const simtest::SimHost& host) {
  std::ifstream in(host.MappedPath("/scratch/log/qpxcli.log"));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// strId and strDevice name the same drive, once for the simulator and once for the listing.
// eBefore is also the status expected after a revert that failed.
struct Row {
  const char* strId;
  const char* strDevice;
  TCG_STATUS eBefore;
  const char* strMedia;  // after a revert
};

const Row kRows[] = {
    {"nvme0", "vmhba1", TCG_STATUS_ACTIVATED, "erased"},  // Opal
    {"nvme1", "vmhba2", TCG_STATUS_DISABLED, ""},         // Pyrite 2.0: no media encryption
    {"sas0", kSasDevice, TCG_STATUS_LOCKED, "erased"},    // Enterprise
    {"sata0", kRk590, TCG_STATUS_LOCKED, "erased"},       // Opal over TRUSTED SEND / RECEIVE
};

TEST(TcgPsidRevert, RightPsidDeactivates) {
  for (const Row& row : kRows) {
    // A new host for every row, since a successful revert changes the simulated drive.
    simtest::SimHost host("demo", [](cJSON* root) { tcgtest::AddTpers(root); });
    Listing before;
    ASSERT_EQ(+before.Find(row.strDevice)->eTCGStatus, row.eBefore) << row.strId;
    std::string psid = tcgtest::kTcgPsid;
    for (char& c : psid) c = static_cast<char>(tolower(c));  // the rule makes it upper case
    // The PSID is passed as a writable buffer because the call converts it in place; the next
    // check sees the upper-case text in the caller's string.
    EXPECT_EQ(QPXPSIDRevert(before.Find(row.strDevice), &psid[0]), QPX_STATUS_SUCCESS) << row.strId;
    EXPECT_EQ(psid, tcgtest::kTcgPsid);
    // Enumerates again, so the status comes from the drive and not from the record handed to the
    // revert.
    Listing after;
    EXPECT_EQ(+after.Find(row.strDevice)->eTCGStatus, TCG_STATUS_DISABLED) << row.strId;
    EXPECT_EQ(Media(row.strId), row.strMedia) << row.strId;
    EXPECT_FALSE(sim::JsonFlag(TperState(row.strId), "locking_enabled")) << row.strId;
  }
}

TEST(TcgPsidRevert, WrongPsidThenLockedOut) {
  for (const Row& row : kRows) {
    // The extra member begins with a comma because it is added to an existing JSON object. With
    // two tries, the first wrong PSID is reported as wrong and the second already as locked out.
    simtest::SimHost host("demo", [](cJSON* root) { tcgtest::AddTpers(root, R"(, "psid_tries": 2)"); });
    Listing listing;
    PDRIVE_INFO pDrive = listing.Find(row.strDevice);
    // Has 32 letters and digits, so it passes the PSID rule and is really tried on the drive.
    std::string wrong = "WRONG0123456789ABCDEFGHIJKLMNOPQ";
    EXPECT_EQ(QPXPSIDRevert(pDrive, &wrong[0]), QPX_STATUS_PSID_REVERT_FAIL_WRONG_PSID) << row.strId;
    EXPECT_EQ(QPXPSIDRevert(pDrive, &wrong[0]), QPX_STATUS_PSID_REVERT_AUTHORITY_LOCKED_OUT) << row.strId;
    std::string right = tcgtest::kTcgPsid;
    // Once locked out, even the right PSID is refused.
    EXPECT_EQ(QPXPSIDRevert(pDrive, &right[0]), QPX_STATUS_PSID_REVERT_AUTHORITY_LOCKED_OUT) << row.strId;
    // The temporary Listing lives until the end of this statement, so the record is still valid
    // when its status is read.
    EXPECT_EQ(+Listing().Find(row.strDevice)->eTCGStatus, row.eBefore) << row.strId;
    EXPECT_EQ(Media(row.strId), "") << row.strId;
    const std::string log = LogText(host);
    // Searching for the first 15 characters also catches a log that shows only part of the PSID.
    EXPECT_EQ(log.find("WRONG0123456789"), std::string::npos) << row.strId;
    EXPECT_EQ(log.find(tcgtest::kTcgPsid), std::string::npos) << row.strId;
  }
}

// The PSID is right here but the revert itself is refused, which must give the general TCG error
// rather than a wrong PSID, and leave the status as it was.
TEST(TcgPsidRevert, RefusedRevertIsNotSuccess) {
  for (const Row& row : kRows) {
    simtest::SimHost host("demo", [](cJSON* root) { tcgtest::AddTpers(root, R"(, "revert_status": 63)"); });
    Listing listing;
    std::string psid = tcgtest::kTcgPsid;
    EXPECT_EQ(QPXPSIDRevert(listing.Find(row.strDevice), &psid[0]), QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR)
        << row.strId;
    EXPECT_EQ(+Listing().Find(row.strDevice)->eTCGStatus, row.eBefore) << row.strId;
  }
}

// IF-RECV on the base ComID after the last IF-SEND.
int PollsAfterLastSend(const simtest::SimHost& host) {
  // Every send (0x81) sets the count back to zero, so only the receives after the last one remain:
  // send, receive, receive, send, receive gives 1.
  int nPolls = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) {
    if (r.nOpcode == 0x81) nPolls = 0;
    // strBytes is hex text, so position 80 is byte 40, where CDW10 starts. Its bytes 00 01 00 01
    // mean security protocol 1 with ComID 1, which is discovery. The opcode is tested first, so
    // only receives are cut.
    if (r.nOpcode == 0x82 && r.strBytes.substr(80, 8) != "00010001") ++nPolls;  // CDW10 not discovery
  }
  return nPolls;
}

TEST(TcgPsidRevert, PollsAreBounded) {
  {
    simtest::SimHost host("demo", [](cJSON* root) {
      // With -1 the answer never becomes ready, so the revert has to give up after exactly
      // TCG_MAX_RESPONSE_POLLS receives.
      tcgtest::AddTpers(root, R"(, "pending_polls": -1)");
      cJSON_AddTrueToObject(root, "trace");
    });
    Listing listing;
    host.ClearTrace();
    std::string psid = tcgtest::kTcgPsid;
    EXPECT_EQ(QPXPSIDRevert(listing.Find("vmhba1"), &psid[0]), QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR);
    EXPECT_EQ(PollsAfterLastSend(host), TCG_MAX_RESPONSE_POLLS);
  }
  simtest::SimHost host("demo", [](cJSON* root) {
    tcgtest::AddTpers(root, R"(, "pending_polls": 2)");
    cJSON_AddTrueToObject(root, "trace");
  });
  Listing listing;
  std::string psid = tcgtest::kTcgPsid;
  host.ClearTrace();
  EXPECT_EQ(QPXPSIDRevert(listing.Find("vmhba1"), &psid[0]), QPX_STATUS_SUCCESS);
  // Two receives find the answer pending and the third one gets it.
  EXPECT_EQ(PollsAfterLastSend(host), 3);
}

TEST(TcgPsidRevert, AnswerAtOnceNeedsOnePoll) {
  simtest::SimHost host("demo", [](cJSON* root) {
    tcgtest::AddTpers(root);
    cJSON_AddTrueToObject(root, "trace");
  });
  Listing listing;
  // Drops the commands of the enumeration; the counts below cover the whole trace and would
  // include them.
  host.ClearTrace();
  std::string psid = tcgtest::kTcgPsid;
  ASSERT_EQ(QPXPSIDRevert(listing.Find("vmhba1"), &psid[0]), QPX_STATUS_SUCCESS);
  int nSends = 0, nReceives = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) {
    if (r.nOpcode == 0x81) ++nSends;
    if (r.nOpcode == 0x82 && r.strBytes.substr(80, 8) != "00010001") ++nReceives;
  }
  EXPECT_EQ(nSends, 2);  // StartSession, Revert
  // One receive for each send, discovery left out. A successful revert is followed by no further
  // exchange to close the session.
  EXPECT_EQ(nReceives, 2);
}

TEST(TcgPsidRevert, PsidRuleAndGuards) {
  simtest::SimHost host("demo", [](cJSON* root) { tcgtest::AddTpers(root); });
  Listing listing;
  PDRIVE_INFO pDrive = listing.Find("vmhba1");
  const struct {
    std::string strPsid;
    QPX_STATUS eStatus;
  } cases[] = {
      {std::string(tcgtest::kTcgPsid).substr(0, 31), QPX_STATUS_INVALID_PARAMETER},
      {std::string(tcgtest::kTcgPsid) + "S", QPX_STATUS_INVALID_PARAMETER},
      {"PSID0123456789ABCDEFGHIJKLMNOP-R", QPX_STATUS_INVALID_PARAMETER},
      {"", QPX_STATUS_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    // The call needs a writable buffer and the table is const. For the empty row, &psid[0] points
    // at the terminating null character.
    std::string psid = c.strPsid;
    EXPECT_EQ(QPXPSIDRevert(pDrive, &psid[0]), c.eStatus) << c.strPsid;
  }
  const std::string log = LogText(host);
  // Also shows that the log was written and read, which gives the two searches below their
  // meaning.
  EXPECT_NE(log.find("Invalid PSID ["), std::string::npos);
  EXPECT_EQ(log.find("PSID0123456789ABCDEFGHIJKLMNOPQ"), std::string::npos);
  EXPECT_EQ(log.find("PSID0123456789ABCDEFGHIJKLMNOP-R"), std::string::npos);

  // A well-formed PSID, so the refusals below come from the missing argument or the drive.
  std::string psid = tcgtest::kTcgPsid;
  EXPECT_EQ(QPXPSIDRevert(nullptr, &psid[0]), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(QPXPSIDRevert(pDrive, nullptr), QPX_STATUS_INVALID_PARAMETER);
  // A drive without TCG, and one of another maker.
  EXPECT_EQ(QPXPSIDRevert(listing.Find("/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________"
                                       "H8DC1947A0213_______"),
                          &psid[0]),
            QPX_STATUS_COMMAND_NOT_SUPPORTED);
}

// Uses vmhba2 because its TCG status starts as disabled, which makes an activation visible. The
// MSID comes from the drive's answer: one of 14 characters works, an oversized one must end in an
// error with locking still off.
TEST(TcgPsidRevert, ActivationReadsTheMsidWithinTheAnswer) {
  {
    simtest::SimHost host("demo", [](cJSON* root) { tcgtest::AddTpers(root, R"(, "msid": "MSID-OF-VMHBA2")"); });
    Listing listing;
    EXPECT_EQ(ActivateTCG(listing.Find("vmhba2")), QPX_STATUS_SUCCESS);
    EXPECT_TRUE(sim::JsonFlag(TperState("nvme1"), "locking_enabled"));
    EXPECT_EQ(+Listing().Find("vmhba2")->eTCGStatus, TCG_STATUS_ACTIVATED);
  }
  simtest::SimHost host("demo", [](cJSON* root) { tcgtest::AddTpers(root, R"(, "oversized_msid": true)"); });
  Listing listing;
  EXPECT_EQ(ActivateTCG(listing.Find("vmhba2")), QPX_STATUS_PSID_REVERT_FAIL_TCG_ERROR);
  EXPECT_FALSE(sim::JsonFlag(TperState("nvme1"), "locking_enabled"));
  EXPECT_EQ(ActivateTCG(listing.Find(kSasDevice)), QPX_STATUS_COMMAND_NOT_SUPPORTED);  // Enterprise
}

}  // namespace
