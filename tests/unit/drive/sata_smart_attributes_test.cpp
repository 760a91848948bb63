// Reading the SMART attribute entries into the drive record, and the order
// they are kept in: ascending ids, with empty entries (id 0) left in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cmdset/ata_smart_trip.h"
#include "platform/platform.h"
#include "sim/sim_host.h"
#include "drive/sata_smart_attributes.h"
#include "unit/base/temp_dir.h"

namespace {

// Checks the sort of SMART attribute entries by id, and that a refused or failed read leaves the
// entries in the drive record alone. The sort test works on a bare array, with Ids() extracting
// the ids for comparison. The failing reads use a fixture that points QPX_SIM_HOST at a temporary
// host without drives, seeds the record with unsorted ids and keeps a byte copy; they then compare
// status, entries and log line.
std::vector<int> Ids(const SATA_SMART_ATTRIBUTE* pAttributes, int nCount) {
    std::vector<int> ids;
    for (int i = 0; i < nCount; ++i) {
        ids.push_back(pAttributes[i].ucAttributeId);
    }
    return ids;
}

TEST(SataSmartAttributeOrder, EmptyEntriesKeepTheirPlaces) {
    struct OrderCase {
        std::vector<int> input;
        std::vector<int> expected;
    };
    // Non-empty ids are sorted among the slots they already occupy. In the first case 9, 1 and 5
    // sit in slots 0, 1 and 3, so 1, 5 and 9 go back there and slot 2 stays empty.
    const OrderCase kCases[] = {
        {{9, 1, 0, 5}, {1, 5, 0, 9}},
        {{9, 0, 5, 1}, {1, 0, 5, 9}},
        {{0, 7, 0, 3, 2}, {0, 2, 0, 3, 7}},
        {{194, 12, 9, 5, 1, 0, 0, 241, 3}, {1, 3, 5, 9, 12, 0, 0, 194, 241}},
    };
    for (const OrderCase& c : kCases) {
        SATA_SMART_ATTRIBUTE aAttributes[SATA_SMART_ENTRY_COUNT] = {};
        for (size_t i = 0; i < c.input.size(); ++i) {
            aAttributes[i].ucAttributeId = static_cast<uint8_t>(c.input[i]);
            aAttributes[i].ucValue = static_cast<uint8_t>(c.input[i] == 0 ? 0 : c.input[i] + 1);  // travels with its id
        }
        SortClientDriveSATA_SMART_ATTRIBUTEs(aAttributes);
        std::vector<int> expected = c.expected;
        // The sort is given no count, so the comparison covers the whole array, whose unused tail
        // has to stay at id 0.
        expected.resize(SATA_SMART_ENTRY_COUNT, 0);
        EXPECT_EQ(Ids(aAttributes, SATA_SMART_ENTRY_COUNT), expected);
        for (const SATA_SMART_ATTRIBUTE& a : aAttributes) {
            EXPECT_EQ(a.ucValue, a.ucAttributeId == 0 ? 0 : a.ucAttributeId + 1) << "entry split from its id";
        }
    }
}

// A simulated host folder of its own, so the log lines land in it.
class SataSmartAttributesTest : public testing::Test {
 protected:
    // The host file and the variable are put in place before ResetHost(), so that what is loaded
    // afterwards comes from this folder.
    void SetUp() override {
        WriteTextFile(m_host.File("host.json"), "{}\n");
        setenv("QPX_SIM_HOST", m_host.Path().c_str(), 1);
        sim::ResetHost();
        m_pDrive = std::make_unique<DRIVE_INFO>();
        memset(m_pDrive.get(), 0, sizeof(DRIVE_INFO));
        strcpy(m_pDrive->strDriveId, "/vmfs/devices/disks/t10.ATA_absent");
        m_pDrive->eDriveType = SATA;
        // Entries from an earlier read, out of order, that a failed read must keep.
        const int kEarlier[] = {9, 1, 0, 5};
        for (int i = 0; i < 4; ++i) {
            m_pDrive->SataDriveInfo.aSmartAttributes[i].ucAttributeId = static_cast<uint8_t>(kEarlier[i]);
        }
        memcpy(m_aEarlier, m_pDrive->SataDriveInfo.aSmartAttributes, sizeof(m_aEarlier));
    }
    // Runs before m_host is destroyed, so the variable does not outlive the folder object it was
    // taken from.
    void TearDown() override {
        unsetenv("QPX_SIM_HOST");
        sim::ResetHost();
    }
    // Compares the bytes of all entries, so sorting 9, 1, 0, 5 into 1, 5, 0, 9 after a failed read
    // would be caught too.
    bool EntriesUnchanged() const {
        return memcmp(m_aEarlier, m_pDrive->SataDriveInfo.aSmartAttributes, sizeof(m_aEarlier)) == 0;
    }
    std::string Log() const { return ReadTextFile(PlatformHostPath("/scratch/log/qpxcli.log")); }

    TempDir m_host;
    std::unique_ptr<DRIVE_INFO> m_pDrive;
    SATA_SMART_ATTRIBUTE m_aEarlier[SATA_SMART_ENTRY_COUNT];
};

TEST_F(SataSmartAttributesTest, SmartDisabledKeepsTheEntries) {
    m_pDrive->SataDriveInfo.bSMARTEnabled = false;
    EXPECT_EQ(GetSATA_SMART_ATTRIBUTEs(m_pDrive.get()), QPX_STATUS_COMMAND_NOT_SUPPORTED);
    EXPECT_TRUE(EntriesUnchanged());
    EXPECT_NE(Log().find("SMART Read Attribtues failed, drive /vmfs/devices/disks/t10.ATA_absent, Error - 18"),
              std::string::npos)
        << Log();
}

TEST_F(SataSmartAttributesTest, FailedReadKeepsTheEntries) {
    m_pDrive->SataDriveInfo.bSMARTEnabled = true;  // the device does not exist on this host
    QPX_STATUS eStatus = GetSATA_SMART_ATTRIBUTEs(m_pDrive.get());
    // Which error comes back is left open; the log line has to carry the same number that was
    // returned.
    EXPECT_NE(eStatus, QPX_STATUS_SUCCESS);
    EXPECT_TRUE(EntriesUnchanged());
    EXPECT_NE(Log().find("SMART Read Attribtues failed, drive /vmfs/devices/disks/t10.ATA_absent, Error - " +
                         std::to_string(static_cast<int>(eStatus))),
              std::string::npos)
        << Log();
}

// Needs no fixture: without a drive record there are no entries to compare, and the status alone
// is checked.
TEST(SataSmartAttributes, NullDriveIsRefused) {
    EXPECT_EQ(GetSATA_SMART_ATTRIBUTEs(nullptr), QPX_STATUS_INVALID_PARAMETER);
}

}  // namespace
