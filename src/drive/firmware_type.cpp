#include "drive/firmware_type.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/log.h"
#include "transport/ata_passthrough.h"
#include "vu/nvme_vs_catalogue.h"
#include "vu/sata_vu_commands.h"
#include "vu/sata_vu_unlock.h"

namespace {

// ---- Model sets ------------------------------------------------------------


// ---- The firmware revision as the rules read it ----------------------------

// A terminated copy of the record's firmware revision; characters beyond its
// end read as zero.
class Revision {
 public:
  explicit Revision(const DRIVE_INFO* pDrive) {
    memcpy(m_str, pDrive->strFirmwareRev, sizeof(pDrive->strFirmwareRev));
    m_nLength = strlen(m_str);
  }
  size_t Length() const { return m_nLength; }
  char At(size_t i) const { return i < m_nLength ? m_str[i] : '\0'; }
  bool BeginsWith(const char* strPrefix) const { return strncmp(m_str, strPrefix, strlen(strPrefix)) == 0; }
  bool BeginsWithAny(std::initializer_list<const char*> prefixes) const {
    for (const char* strPrefix : prefixes) {
      if (BeginsWith(strPrefix)) return true;
    }
    return false;
  }
  bool Contains(const char* strText) const { return strstr(m_str, strText) != nullptr; }
  bool ContainsAny(std::initializer_list<const char*> texts) const {
    for (const char* strText : texts) {
      if (Contains(strText)) return true;
    }
    return false;
  }
  bool Equals(const char* strText) const { return strcmp(m_str, strText) == 0; }
  // Characters i and i+1 equal the two characters of strPair.
  bool PairIs(size_t i, const char* strPair) const { return At(i) == strPair[0] && At(i + 1) == strPair[1]; }
  bool PairIsAny(size_t i, std::initializer_list<const char*> pairs) const {
    for (const char* strPair : pairs) {
      if (PairIs(i, strPair)) return true;
    }
    return false;
  }

 private:
  char m_str[sizeof(DRIVE_INFO::strFirmwareRev) + 1] = {};
  size_t m_nLength = 0;
};

// A terminated copy of at most nSize - 1 characters.
void CopyText(char* strOut, size_t nSize, const char* strIn) {
  const size_t nLength = strnlen(strIn, nSize - 1);
  memcpy(strOut, strIn, nLength);
  strOut[nLength] = '\0';
}

void SetType(char* strType, const char* strCode) { CopyText(strType, FIRMWARE_TYPE_SIZE, strCode); }

void SetTypeChars(char* strType, char c0, char c1, char c2 = '\0') {
  strType[0] = c0;
  strType[1] = c1;
  strType[2] = c2;
  strType[3] = '\0';
}

// Characters i and i+1 of the revision.
void SetTypePair(char* strType, const Revision& rev, size_t i) { SetTypeChars(strType, rev.At(i), rev.At(i + 1)); }

// ---- SAS -------------------------------------------------------------------

// A revision that begins with the letter of the maker's codes carries its
// type; otherwise the type says whether the drive has a security subsystem.
void GetFirmwareTypeSAS(const DRIVE_INFO* pDrive, char* strType) {
  Revision rev(pDrive);
  if (rev.BeginsWith("Q")) {
    SetTypePair(strType, rev, 0);
  } else {
    SetType(strType, pDrive->eTCGStatus == TCG_STATUS_NOT_SUPPORTED ? "Q0" : "QA");
  }
}

// ---- NVMe ------------------------------------------------------------------

// The family of the P1X80: the first entry whose text the revision begins
// with (bPrefix) or contains gives the type.
struct REVISION_CODE {
  bool bPrefix;
  const char* strText;
  const char* strType;
};

const REVISION_CODE kP1X80FamilyCodes[] = {
    {true, "1X80", "VR"}, {true, "1Z40", "VR"}, {true, "2Q60", "VR"}, {false, "Y3ZK", "ZK"},
    {false, "JXS", "JXS"}, {false, "JX", "JX"},  {false, "VR", "VR"},  {false, "ZK", "ZK"},
};

void GetFirmwareTypeNVME(const DRIVE_INFO* pDrive, char* strType) {
  Revision rev(pDrive);
  const DRIVE_MODEL eModel = pDrive->eModel;
  if (IsModelInRanges(eModel, {P1X80, Y8, P1Z40, P1X80S, P1Z40V, P2Q60, Y9})) {
    for (const REVISION_CODE& code : kP1X80FamilyCodes) {
      if (code.bPrefix ? rev.BeginsWith(code.strText) : rev.Contains(code.strText)) {
        SetType(strType, code.strType);
        return;
      }
    }
    SetTypePair(strType, rev, 2);
  } else if (IsModelInRanges(eModel, {P1U70IT, P3H10, P3H30})) {
    if (rev.Contains("QY")) SetType(strType, "QY");
  } else if (IsModelInRanges(eModel, {Y3W2, P1X90}) && rev.Contains("Y4ZK")) {
    SetType(strType, "ZK");
  } else {
    SetTypePair(strType, rev, 2);
  }
}

// ---- SATA: identify path ---------------------------------------------------

constexpr int kIdentifyTypeTimeoutS = 5;

// The older models keep the type in identify word 133, high byte first; a
// zero high byte means type "00".
QPX_STATUS GetFirmwareTypeFromIdentify(PDRIVE_INFO pDrive, char* strType) {
  unsigned char aIdentify[ATA_IDENTIFY_DATA_SIZE] = {};
  ATA_TASKFILE currentTaskFile = {};
  const int nStatus = SendIdentifyDevice(pDrive, &currentTaskFile, aIdentify, kIdentifyTypeTimeoutS);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage("GetFirmwareType", LOGLEVEL_ERROR, "SendATACommand failed with the status=%d\n", nStatus);
    return static_cast<QPX_STATUS>(nStatus);
  }
  const char cHigh = static_cast<char>(aIdentify[2 * ATA_IDENTIFY_WORD_FIRMWARE_TYPE + 1]);
  const char cLow = static_cast<char>(aIdentify[2 * ATA_IDENTIFY_WORD_FIRMWARE_TYPE]);
  if (cHigh == '\0') {
    SetType(strType, "00");
  } else {
    SetTypeChars(strType, cHigh, cLow);
  }
  return QPX_STATUS_SUCCESS;
}

bool UsesIdentifyType(const DRIVE_INFO* pDrive) {
  return pDrive->eDriveType == SATA &&
         IsModelInRanges(pDrive->eModel, {{UNSUPPORTED_MODEL, UNKNOWN_QUVERA_MODEL}, {K260, JV310}, {RK130, RK280}, DASK1});
}

// ---- SATA: firmware path ---------------------------------------------------

// Step A, first match.
void GetFirmwareTypeFromRevision(const DRIVE_INFO* pDrive, const Revision& rev, char* strType) {
  const DRIVE_MODEL eModel = pDrive->eModel;
  const size_t nLength = rev.Length();
  if (rev.BeginsWith("JXC")) {
    SetTypeChars(strType, rev.At(0), rev.At(1), rev.At(4));
  } else if (rev.BeginsWith("JXG")) {
    SetType(strType, "JXG");
  } else if (rev.BeginsWith("JX")) {
    SetTypeChars(strType, rev.At(0), rev.At(1), nLength == 7 && rev.At(2) == 'W' ? 'I' : rev.At(4));
  } else if (eModel == S3W50 && rev.BeginsWith("3W50")) {
    SetType(strType, "VR");
  } else if (IsModelInRanges(eModel, {{S6N30ECO, S6N30MAX}}) && rev.BeginsWith("D1DF")) {
    SetType(strType, "VR");
  } else if (strstr(pDrive->strModelNumber, "UZR") || rev.ContainsAny({"QH", "QJ", "QK", "QL"})) {
    if ((nLength == 2 && rev.Equals("QH")) || (nLength == 4 && rev.BeginsWithAny({"QJ", "QK", "QL"}))) {
      SetTypePair(strType, rev, 0);
    }
  } else if (strstr(pDrive->strModelNumber, "ZOR") || rev.ContainsAny({"QC", "QD", "QG", "ZR"})) {
    if (rev.Equals("QC")) {
      SetType(strType, "QC");
    } else if (nLength == 4 && rev.At(0) == 'Q' && (rev.At(1) == 'G' || rev.At(1) == 'D')) {
      SetTypeChars(strType, 'Q', rev.At(1));
    } else if (nLength == 7 && rev.PairIs(2, "ZR")) {
      SetTypePair(strType, rev, 2);
    }
  } else if (nLength == 7 &&
             (rev.PairIs(2, "VN") || (IsModelInRanges(eModel, {{S6N30ECO, S6N30MAX}}) && rev.PairIs(2, "QY")))) {
    SetTypePair(strType, rev, 2);
  } else if (IsModelInRanges(eModel, {{S6K20ECO, S6K20MAX}, {S6N30ECO, S6N30MAX}})) {
    SetTypePair(strType, rev, rev.BeginsWithAny({"D0", "D1"}) ? 2 : 0);
  } else if (IsModelInRanges(eModel, {S6N31, S6N32})) {
    const bool bPairHoldsType = rev.PairIsAny(2, {"AK", "AL", "QY", "QA"}) || rev.BeginsWithAny({"D2", "D3"});
    SetTypePair(strType, rev, bPairHoldsType ? 2 : 0);
  } else {
    SetTypePair(strType, rev, 2);
  }
}

// Step B: models whose step-A code is a family code; the customer code is
// then chosen by the first two characters of the revision.
struct CodeByPrefix {
  const char* strPrefix;
  const char* strType;
};

struct FamilyCodeRule {
  MODEL_SPAN models;
  const char* astrFamilyTypes[2];  // step-A types that are replaced; null when unused
  CodeByPrefix aCodes[6];
};

const FamilyCodeRule kFamilyCodeRules[] = {
    {MODEL_SPAN(S3W50),
     {"BZ", "HZ"},
     {{"01", "VR"}, {"9D", "JXC"}, {"6D", "JXT"}, {"B8", "ZK"}, {"6F", "QA"}, {"16", "QY"}}},
    {MODEL_SPAN(S6T50MAX, S6T50BOOT),
     {"AD", nullptr},
     {{"9E", "VR"}, {"66", "YB"}, {"3B", "KQ"}, {"09", "ZR"}, {"25", "QY"}, {"2B", "RL"}}},
};

void ApplyFamilyCodes(const DRIVE_INFO* pDrive, const Revision& rev, char* strType) {
  const DRIVE_MODEL eModel = pDrive->eModel;
  for (const FamilyCodeRule& rule : kFamilyCodeRules) {
    if (!IsModelInRanges(eModel, {rule.models})) continue;
    bool bFamilyType = false;
    for (const char* strFamilyType : rule.astrFamilyTypes) {
      if (strFamilyType && strcmp(strType, strFamilyType) == 0) bFamilyType = true;
    }
    if (!bFamilyType) continue;
    for (const CodeByPrefix& code : rule.aCodes) {
      if (rev.BeginsWith(code.strPrefix)) {
        SetType(strType, code.strType);
        return;
      }
    }
  }
  // The consumer brand's drives of these models carry its code whatever the
  // revision says.
  if (pDrive->eDriveType == SATA && IsModelInRanges(eModel, {{RK590, RK591}, {RK592, RK594}})) {
    SetType(strType, "WN");
  } else if (eModel == JV880 && strcmp(strType, "BM") == 0) {
    SetType(strType, "WN");
  }
}

void GetFirmwareTypeFromFirmware(const DRIVE_INFO* pDrive, char* strType) {
  Revision rev(pDrive);
  GetFirmwareTypeFromRevision(pDrive, rev, strType);
  ApplyFamilyCodes(pDrive, rev, strType);
}

// ---- Firmware build identifier ---------------------------------------------

const char kBuildIdOperation[] = "GetFirmwareSHAvalue";

// How the firmware version block of a SATA model is read and where its build
// identifier stands.
enum BUILD_ID_KIND {
  BUILD_ID_AT_48,             // the 16 bytes at offset 48
  BUILD_ID_FIRST_8_OR_AT_48,  // the first 8 bytes, else the 16 bytes at offset 48
  BUILD_ID_REVISION_NUMBER,   // the number of a "$Rev: <hex>" text
};

struct SATA_BUILD_ID_LAYOUT {
  bool bUnlock;  // read between the vendor-unique unlock and lock
  int nBlockSize;
  BUILD_ID_KIND eKind;
};

constexpr SATA_BUILD_ID_LAYOUT kEnterpriseLayout = {false, 1536, BUILD_ID_AT_48};
constexpr SATA_BUILD_ID_LAYOUT kConsumerM2Layout = {true, 1024, BUILD_ID_FIRST_8_OR_AT_48};
constexpr SATA_BUILD_ID_LAYOUT kConsumerLayout = {true, 1024, BUILD_ID_REVISION_NUMBER};
constexpr SATA_BUILD_ID_LAYOUT kOlderLayout = {true, 2048, BUILD_ID_REVISION_NUMBER};

const SATA_BUILD_ID_LAYOUT& GetBuildIdLayout(DRIVE_MODEL eModel) {
  if (IsModelInRanges(eModel, {JV470, {S3R60, S6K20MAX}, {S6N30ECO, S6N30MAX}, {S6N31, JV880}, {S6T50MAX, S6T50BOOT},
                         {S6V80MAX, S6V80BOOT}})) {
    return kEnterpriseLayout;
  }
  if (IsModelInRanges(eModel, {{RK590, RK591}, {RK592, RK594}})) return kConsumerM2Layout;
  if (IsModelInRanges(eModel, {{RK130, RK280}, RK350, JV620, JV621, {JV624, DASK1}})) return kConsumerLayout;
  return kOlderLayout;
}

constexpr size_t kBuildIdOffset = 48;
constexpr size_t kBuildIdLength = 16;
constexpr size_t kShortBuildIdLength = 8;
const char kRevisionTag[] = "$Rev";

void SetText(char* strText, const char* strValue) { CopyText(strText, FIRMWARE_BUILD_ID_SIZE, strValue); }

// Copies nLength bytes from nOffset when the first of them is not zero.
bool CopyBuildIdBytes(const unsigned char* pBlock, size_t nBlockSize, size_t nOffset, size_t nLength,
                      char* strText) {
  if (nOffset + nLength > nBlockSize || pBlock[nOffset] == 0) return false;
  memcpy(strText, pBlock + nOffset, nLength);
  strText[nLength] = '\0';
  return true;
}

// The first text of the block (texts end at a zero byte or at the block's
// end) that holds "$Rev" gives the number, when "$Rev: <hex>" begins it.
void CopyRevisionNumber(const unsigned char* pBlock, size_t nBlockSize, char* strText) {
  const size_t nTagLength = strlen(kRevisionTag);
  size_t nStart = 0;
  while (nStart < nBlockSize) {
    const char* pText = reinterpret_cast<const char*>(pBlock + nStart);
    const size_t nLength = strnlen(pText, nBlockSize - nStart);
    for (size_t i = 0; i + nTagLength <= nLength; i++) {
      if (memcmp(pText + i, kRevisionTag, nTagLength) != 0) continue;
      char strHead[32] = {};
      memcpy(strHead, pText, nLength < sizeof(strHead) - 1 ? nLength : sizeof(strHead) - 1);
      unsigned int uiRevision = 0;
      if (sscanf(strHead, "$Rev: %x", &uiRevision) == 1) {
        snprintf(strText, FIRMWARE_BUILD_ID_SIZE, "%x", uiRevision);
      }
      return;
    }
    nStart += nLength + 1;
  }
}

// The firmware version block of the models that need it is read between the
// vendor-unique unlock and lock.
QPX_STATUS ReadFirmwareBuildIdSATA(PDRIVE_INFO pDrive, const SATA_BUILD_ID_LAYOUT& layout, char* strText) {
  unsigned char* pBlock = static_cast<unsigned char*>(calloc(1, layout.nBlockSize));
  if (!pBlock) {
    LogMessage(kBuildIdOperation, LOGLEVEL_ERROR, "Memory allocation failed");
    return QPX_STATUS_INSUFFICIENT_MEMORY;
  }
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(VUGetFirmwareVersion(pDrive, pBlock, layout.nBlockSize));
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(kBuildIdOperation, LOGLEVEL_WARNING, "VUGetFirmwareVersion failed for drive : %s with status %d\n",
               pDrive->strDriveId, eStatus);
  } else {
    GetFirmwareBuildIdFromBlock(pDrive, pBlock, layout.nBlockSize, strText);
  }
  free(pBlock);
  return eStatus;
}

QPX_STATUS GetFirmwareSHAvalueSATA(PDRIVE_INFO pDrive, char* strText) {
  const SATA_BUILD_ID_LAYOUT& layout = GetBuildIdLayout(pDrive->eModel);
  if (!layout.bUnlock) return ReadFirmwareBuildIdSATA(pDrive, layout, strText);
  VUUnlockScope unlock(pDrive);
  if (unlock.UnlockStatus() != QPX_STATUS_SUCCESS) {
    LogMessage(kBuildIdOperation, LOGLEVEL_ERROR, "%s: VUUnlock Failed with status %d\n", kBuildIdOperation,
               unlock.UnlockStatus());
    return static_cast<QPX_STATUS>(unlock.UnlockStatus());
  }
  QPX_STATUS eStatus = ReadFirmwareBuildIdSATA(pDrive, layout, strText);
  // The lock follows the read, the failed read included.
  const int nLockStatus = unlock.Lock();
  if (nLockStatus != QPX_STATUS_SUCCESS) {
    LogMessage(kBuildIdOperation, LOGLEVEL_ERROR, "%s: VULock Failed\n", kBuildIdOperation);
    if (eStatus == QPX_STATUS_SUCCESS) eStatus = static_cast<QPX_STATUS>(nLockStatus);
  }
  return eStatus;
}

QPX_STATUS GetFirmwareSHAvalueNVME(PDRIVE_INFO pDrive, char* strText) {
  if (IsModelInRanges(pDrive->eModel, {{P8M60MAX, P8P70PRO}, {P4J30ECO, P4J30PRO}, {P8S90PRO, P8S90MAX}, P8S90ECO})) {
    return QPX_STATUS_SUCCESS;
  }
  unsigned char* pAnswer = nullptr;
  int nAnswerSize = 0;
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(GetFirmwareVersionNVME(pDrive, &pAnswer, &nAnswerSize));
  // The answer is text ending with a zero byte; it is read only within the
  // length the drive delivered.
  std::string strAnswer;
  if (pAnswer && nAnswerSize > 0) {
    const char* pAnswerText = reinterpret_cast<const char*>(pAnswer);
    strAnswer.assign(pAnswerText, strnlen(pAnswerText, static_cast<size_t>(nAnswerSize)));
  }
  free(pAnswer);
  // The two models that answer with the plain revision.
  const bool bPlainRevision = IsModelInRanges(pDrive->eModel, {Y3, R7});
  // A failed read goes on when it delivered a version document; the plain
  // revision is taken only from a successful read.
  const bool bFailed = eStatus != QPX_STATUS_SUCCESS;
  if (bPlainRevision ? (bFailed || strAnswer.empty()) : (bFailed && strAnswer.empty())) {
    LogMessage(kBuildIdOperation, LOGLEVEL_DEBUG, "Failed to get firmware version Status %d\n", eStatus);
    return eStatus;
  }
  if (bPlainRevision) {
    SetText(strText, strAnswer.c_str());
    return eStatus;
  }
  const QPX_STATUS eParseStatus = GetFirmwareBuildIdFromVersionJSON(strAnswer.c_str(), strText);
  return eParseStatus != QPX_STATUS_SUCCESS ? eParseStatus : eStatus;
}

}  // namespace

QPX_STATUS GetFirmwareType(PDRIVE_INFO pDrive, char* strType) {
  if (!pDrive || !strType) return QPX_STATUS_INVALID_PARAMETER;
  switch (pDrive->eDriveType) {
    case SAS:
      GetFirmwareTypeSAS(pDrive, strType);
      return QPX_STATUS_SUCCESS;
    case NVME:
      GetFirmwareTypeNVME(pDrive, strType);
      return QPX_STATUS_SUCCESS;
    default:
      if (UsesIdentifyType(pDrive)) return GetFirmwareTypeFromIdentify(pDrive, strType);
      GetFirmwareTypeFromFirmware(pDrive, strType);
      return QPX_STATUS_SUCCESS;
  }
}

QPX_STATUS GetFirmwareSHAvalue(PDRIVE_INFO pDrive, char* strText) {
  if (!pDrive || !strText) return QPX_STATUS_INVALID_PARAMETER;
  SetText(strText, "NA");
  switch (pDrive->eDriveType) {
    case SATA:
      return GetFirmwareSHAvalueSATA(pDrive, strText);
    case NVME:
      return GetFirmwareSHAvalueNVME(pDrive, strText);
    default:
      return QPX_STATUS_SUCCESS;
  }
}

void GetFirmwareBuildIdFromBlock(const DRIVE_INFO* pDrive, const unsigned char* pBlock, size_t nBlockSize,
                                 char* strText) {
  if (!pDrive || !pBlock || !strText) return;
  switch (GetBuildIdLayout(pDrive->eModel).eKind) {
    case BUILD_ID_AT_48:
      CopyBuildIdBytes(pBlock, nBlockSize, kBuildIdOffset, kBuildIdLength, strText);
      break;
    case BUILD_ID_FIRST_8_OR_AT_48:
      if (!CopyBuildIdBytes(pBlock, nBlockSize, 0, kShortBuildIdLength, strText)) {
        CopyBuildIdBytes(pBlock, nBlockSize, kBuildIdOffset, kBuildIdLength, strText);
      }
      break;
    case BUILD_ID_REVISION_NUMBER:
      CopyRevisionNumber(pBlock, nBlockSize, strText);
      break;
  }
}

QPX_STATUS GetFirmwareBuildIdFromVersionJSON(const char* strJson, char* strText) {
  if (!strText) return QPX_STATUS_INVALID_PARAMETER;
  cJSON* pDocument = strJson ? cJSON_Parse(strJson) : nullptr;
  if (!pDocument) {
    LogMessage(kBuildIdOperation, LOGLEVEL_DEBUG, "Failed to parse firmware versionJSON!\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  const cJSON* pVersionInfo = cJSON_GetObjectItem(pDocument, "VersionInfo");
  const cJSON* pId = pVersionInfo ? cJSON_GetObjectItem(pVersionInfo, "FWCID") : nullptr;
  SetText(strText, cJSON_IsString(pId) && pId->valuestring ? pId->valuestring : "NA");
  cJSON_Delete(pDocument);
  return QPX_STATUS_SUCCESS;
}
