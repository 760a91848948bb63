// The model-specific NVMe part of a debug-data package through qpxcli: the
// partner drive's streamed logs byte for byte, drive-info.txt, and the PCI
// device list only at level ALL.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs qpxcli for one drive of a simulated host and checks the unpacked tree, with Package doing
// the run and the unpacking in its constructor and the tests reading the result. Tests check the
// unpacked flag before they look at the tree, since an archive that did not unpack would make
// missing files look like a finding. ReadAll gives an empty string for a file it cannot open.
// Expected log contents come from StreamPiece, which rebuilds them by the simulator's rule.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs qpxcli -P in a fresh working folder of the host and unpacks dd.tar.
struct Package {
  // The tree is unpacked into x below the working folder, which keeps dd.tar itself out of what
  // Files returns.
  explicit Package(const simtest::SimHost& host, const std::vector<std::string>& args)
      : dir(host.Folder() + "/work") {
    fs::create_directories(dir / "x");
    const fs::path previous = fs::current_path();
    // qpxcli is given a relative archive name, so the current directory decides where dd.tar
    // lands. It belongs to the whole process and is put back after the run; tar then works with
    // full paths.
    fs::current_path(dir);
    result = e2e::RunQpxcli(args);
    fs::current_path(previous);
    const std::string cmd = "tar -xf '" + (dir / "dd.tar").string() + "' -C '" + (dir / "x").string() + "'";
    unpacked = std::system(cmd.c_str()) == 0;
  }
  // Lists regular files only, as paths relative to x, so an empty folder in the package does not
  // show up here.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir / "x"))
      if (e.is_regular_file()) names.insert(fs::relative(e.path(), dir / "x").string());
    return names;
  }
  fs::path dir;
  e2e::RunResult result;
  bool unpacked = false;
};

// Piece k of a simulated streamed log, from the simulator's rule.
std::string StreamPiece(int nLog, uint32_t k) {
  std::string piece(4096, '\0');
  // The first four bytes are k in little-endian order, the rest the low byte of nLog + k + i. For
  // log F7h and piece 1 the piece starts 01 00 00 00, byte 4 is FCh, and byte 8 wraps to 00h.
  for (int i = 0; i < 4; ++i) piece[i] = static_cast<char>(k >> (8 * i));
  for (size_t i = 4; i < piece.size(); ++i) piece[i] = static_cast<char>(nLog + k + i);
  return piece;
}

TEST(DebugDataNVME, PartnerDriveLogsArePackedAsTheDriveSentThem) {
  simtest::SimHost host;
  Package p(host, {"-P", "dd", "-n", "vmhba2"});
  EXPECT_EQ(p.result.nExitStatus, 0) << p.result.strOut;
  ASSERT_TRUE(p.unpacked);
  const std::set<std::string> files = p.Files();
  for (const char* name : {"nvmelog_F7.bin", "nvmelog_F9.bin", "nvmelog_FA.bin", "nvmelog_FB.bin", "nvmelog_FC.bin",
                           "nvmelog_FD.bin", "nvmelog_FE.bin", "nvmelog_FF.bin"})
    EXPECT_EQ(files.count(std::string("QV4L60M20300977/Controller/") + name), 1u) << name;
  const fs::path ctrl = p.dir / "x/QV4L60M20300977/Controller";
  // Pieces are numbered from 1. Comparing both in full shows a piece that is lost, repeated or out
  // of order, which the size checks on FEh and FFh would not all reveal.
  EXPECT_EQ(ReadAll(ctrl / "nvmelog_F7.bin"), StreamPiece(0xF7, 1) + StreamPiece(0xF7, 2));
  EXPECT_EQ(fs::file_size(ctrl / "nvmelog_FE.bin"), 64u * 4096);
  EXPECT_EQ(fs::file_size(ctrl / "nvmelog_FF.bin"), 16u * 4096);
  const std::string info = ReadAll(p.dir / "x/QV4L60M20300977/drive-info.txt");
  // A prefix test on the head of the file. The serial number keeps its padding to 20 characters.
  EXPECT_EQ(info.rfind("********************\nDrive Info\n********************\n"
                       "Device Name          : vmhba2\n"
                       "Model No             : QVFDNF41T9TNL-01\n"
                       "Serial No            : QV4L60M20300977     \n",
                       0),
            0u)
      << info;
  EXPECT_NE(info.find("Drive Status         : Drive in good health\n"), std::string::npos) << info;
  EXPECT_NE(info.find("\nNamespace ID           : 1\n"), std::string::npos) << info;
  EXPECT_EQ(files.count("QV4L60M20300977/OS/pci_device_list.txt"), 1u);
}

TEST(DebugDataNVME, PciDeviceListHoldsTheHostsLspciOrAFailedRow) {
  {
    // The inner block ends the first host before the second one, with the fault, is built.
    simtest::SimHost host;
    Package p(host, {"-P", "dd", "-n", "vmhba1"});
    ASSERT_TRUE(p.unpacked);
    const std::string list = ReadAll(p.dir / "x/QV8M60P21100418/OS/pci_device_list.txt");
    // The package is for vmhba1 but the entry looked for is vmhba2: the list covers the host, not
    // just the chosen drive.
    EXPECT_NE(list.find("0000:04:00.0 Non-Volatile memory controller: QVFDNF41T9TNL-01 [vmhba2]\n"
                        "         Class 0108: 1f31:51b1\n"),
              std::string::npos)
        << list;
    const std::string csv = ReadAll(p.dir / "x/QV8M60P21100418/Controller/debug_data_cmd_status_info.csv");
    EXPECT_EQ(csv.find("PCI_DEVICE_LIST"), std::string::npos) << csv;
  }
  // An lspci that fails leaves no list, a row and its own words in the log.
  simtest::SimHost host("demo", [](cJSON* root) {
    // The fault is set at the root of the description, not on a drive, because lspci belongs to
    // the host.
    cJSON_AddItemToObject(root, "faults", cJSON_Parse(R"({"lspci_fail": ["-vvv"]})"));
  });
  Package p(host, {"-P", "dd", "-n", "vmhba1"});
  EXPECT_EQ(p.result.nExitStatus, 0) << p.result.strOut;
  // The words lspci printed must reach the log and not the user's error output.
  EXPECT_EQ(p.result.strErr, "");
  ASSERT_TRUE(p.unpacked);
  EXPECT_EQ(p.Files().count("QV8M60P21100418/OS/pci_device_list.txt"), 0u);
  const std::string csv = ReadAll(p.dir / "x/QV8M60P21100418/Controller/debug_data_cmd_status_info.csv");
  // The leading line break ties the match to the start of a row.
  EXPECT_NE(csv.find("\nQV8M60P21100418,PCI_DEVICE_LIST,0x00,0x00,0x0000,0x0000,pci_device_list.txt,,Failed,8\n"),
            std::string::npos)
      << csv;
  const std::string log = ReadAll(host.MappedPath("/scratch/log/qpxcli.log"));
  EXPECT_NE(log.find("ERROR: Util: Unable to get lspci information"), std::string::npos);
  EXPECT_NE(log.find("WARNING: RunHostProgram: lspci: Cannot open /proc/bus/pci: simulated failure"),
            std::string::npos);
}

TEST(DebugDataNVME, ControllerLevelHasNoPciDeviceList) {
  simtest::SimHost host;
  Package p(host, {"-P", "dd", "-n", "vmhba2", "-l", "ctrl"});
  EXPECT_EQ(p.result.nExitStatus, 0) << p.result.strOut;
  ASSERT_TRUE(p.unpacked);
  const std::set<std::string> files = p.Files();
  EXPECT_EQ(files.count("QV4L60M20300977/drive-info.txt"), 1u);
  EXPECT_EQ(files.count("QV4L60M20300977/Controller/nvmelog_FB.bin"), 1u);
  // Every path is searched, so the list may not turn up in another folder either.
  for (const std::string& f : files) EXPECT_EQ(f.find("pci_device_list"), std::string::npos) << f;
}

}  // namespace
