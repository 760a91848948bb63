/*
 * Carries a vendor request to an NVMe drive and gathers the reply, which may need polling, a
 * larger second read or many segments. A request goes out first, then a Reader fetches responses
 * into one reused area, and the vendor status in the latest header picks the way the answer is
 * delivered. An Answer collects the pieces and frees them on any early return, so a failed
 * exchange leaves the caller nothing to release. Model tests adjust read sizes, namespaces and
 * length fields along the way. One process-wide flag, shared by all exchanges, decides whether a
 * response header is still to be put in front of the data.
 */
#include "vu/nvme_vs_exchange.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/nvme_model_sets.h"
#include "cmdset/nvme_status.h"
#include "config/qpx_config.h"
#include "platform/platform.h"
#include "transport/nvme_admin.h"

namespace {

constexpr uint32_t kHeaderSize = NVME_VS_HEADER_SIZE;
constexpr uint32_t kDefaultReadSize = 65524;  // 64 KiB with the header
constexpr uint32_t kSmallReadSize = 16372;    // 16 KiB with the header
constexpr uint32_t kUartReadSize = 4084;      // 4 KiB with the header
// Request buffers for drives outside the Tirnel group are rounded up to whole multiples of this.
constexpr uint32_t kTransferAlignment = 4096;
constexpr uint32_t kRstMinimumTransfer = 4096;
constexpr int kSubmitTimeoutS = 10;
// Also the source of the limit for the whole exchange, so changing it moves both.
constexpr int kReadTimeoutS = 720;
// With a pause of one second after each busy answer, this gives the drive about a minute.
constexpr int kTirnelBusySubmissions = 61;
constexpr unsigned kTirnelBusyPauseMs = 1000;
constexpr unsigned kInProcessPauseMs = 1;
// An exchange that has not finished after as long as one read may take is
// given up.
constexpr uint64_t kExchangeTimeLimitMs = static_cast<uint64_t>(kReadTimeoutS) * 1000;
constexpr uint32_t kDriveNamespace = 1;
constexpr uint32_t kNoNamespace = 0;
constexpr uint32_t kSecondaryQueueCdw12 = 0x2F;  // Y3W2 and P1X90
constexpr uint16_t kAuthClass = 1;
constexpr uint16_t kAuthCodeFixedLength = 8;
constexpr uint32_t kAuthFixedCdw10 = 3;
constexpr uint16_t kNandClass = 4;
constexpr uint16_t kVtSweepCode = 0x2A;
constexpr uint16_t kUnifiedEventLogCode = 0x3B;

const char kModule[] = "ProcessVSCommandNVME";
const char kType3Module[] = "ProcessTirnelType3HdrVSCommandNVME";
const char kUartModule[] = "ProcessVSResponseOverUart";

// Set once a class 4 code 2Ah answer has been delivered with its response
// header in front; lives for the process.
bool gbVtSweepHeaderDelivered = false;

// First-read sizes of chosen commands on Y6, P1W50 and P1W50BGA.
struct bufSize {
  uint16_t cmdclass;
  uint16_t cmdcode;
  // Counts the payload alone; the header is added when the read is made.
  uint32_t payloadsize;
};
// 16372 equals kSmallReadSize, the fallback for these models, so the row that changes the outcome
// is class 4 code 2Ah with its 4084 bytes.
const bufSize payload_size[] = {
    {0x800A, 0x78, 16372}, {0x800A, 0x38, 16372}, {0x800A, 0x40, 16372}, {4, 0x2A, 4084}, {4, 0x3B, 16372},
};

bool IsNvme(const DRIVE_INFO* pDrive, DRIVE_MODEL eModel) { return IsNvmeModelIn(pDrive, {eModel}); }
bool IsSecondaryQueueModel(const DRIVE_INFO* pDrive) { return IsNvmeModelIn(pDrive, {Y3W2, P1X90}); }
// Looks at the driver field of the NVMe part of the record, so the drive type is tested before the
// call.
bool IsRstDriver(const DRIVE_INFO* pDrive) {
  const NVME_DRIVER_TYPE eType = pDrive->NVMEDriveInfo.eDriverType;
  return eType == INTEL_RST_DRIVER || eType == INTEL_RSTE_DRIVER;
}

// The judged result of one admin command of the protocol.
int SendVSAdminCommand(PDRIVE_INFO pDrive, NVME_ADMIN_COMMAND* pCommand, unsigned char* pBuffer, uint32_t nLength,
                       int nTimeoutS) {
  // Two results are joined here: a transport failure returns at once, and only a command that got
  // through has its completion judged.
  const int nStatus = SendNVMEAdminCommand(pDrive, pCommand, pBuffer, static_cast<int>(nLength), nTimeoutS);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  return CheckNVMECompletion("SendVSAdminCommand", pDrive, pCommand);
}

// The serial line setting wins over the model. Every size returned gives a multiple of 4096 once
// the 12 header bytes are added, for example 4084 + 12 = 4096.
uint32_t FirstReadSize(const DRIVE_INFO* pDrive, uint16_t usClass, uint16_t usCode) {
  if (pDrive->bSendOverUART) return kUartReadSize;
  if (!IsNvme(pDrive, Y6) && !IsNvme(pDrive, P1W50) && !IsNvme(pDrive, P1W50BGA)) return kDefaultReadSize;
  for (const bufSize& row : payload_size)
    if (row.cmdclass == usClass && row.cmdcode == usCode) return row.payloadsize;
  return kSmallReadSize;
}

// Which answers get their response header in front (class 4 code 2Ah, once
// per process), and the 12 zero bytes of the last piece of a segmented
// class 4 code 3Bh answer on P1W50.
struct HEADER_RULES {
  // For answers that arrive whole, with status 0.
  bool bSingle;
  // For answers that arrive in segments; the final piece never takes a header.
  bool bSegments;
  bool bUnelPad;
};

// P1W50 gets all three rules and Y6 the first two. Another Tirnel drive gets only the rule for
// whole answers, and the remaining models get none.
HEADER_RULES RulesOf(const DRIVE_INFO* pDrive) {
  const bool bY6OrP1W50 = IsNvme(pDrive, Y6) || IsNvme(pDrive, P1W50);
  return {bY6OrP1W50 || IsTirnelDrive(pDrive), bY6OrP1W50, IsNvme(pDrive, P1W50)};
}
// Used for the serial line, where data is delivered without added headers or zeros.
const HEADER_RULES kNoRules = {false, false, false};

// Judges by the class and code in the response, not by those of the request.
bool IsVtSweepAnswer(const NVME_VS_CMD_RESP& h) { return h.usCmdClass == kNandClass && h.usCmdCode == kVtSweepCode; }

// The collected answer: one buffer that grows, handed over with a trailing
// zero byte, freed unless handed over.
class Answer {
 public:
  // Keeps the pointer and not a copy, so the name must outlive the object; the callers pass
  // constant arrays.
  explicit Answer(const char* strModule) : m_strModule(strModule) {}
  ~Answer() { free(m_pData); }
  // Appends nLength bytes (zeros when pData is null); false when the total
  // would pass the cap or memory runs out (*pnStatus says which).
  bool Append(const void* pData, uint32_t nLength, int* pnStatus) {
    // Written as a subtraction so that no sum can wrap. It cannot go below zero, because m_nSize
    // never passes the cap. With a cap of 100 and 90 bytes held, 10 more are taken and 11 are
    // refused.
    if (nLength > qpxconfig::kNvmeVsAnswerSizeCap - m_nSize) {
      LogMessage(m_strModule, LOGLEVEL_ERROR, "VS answer of more than %u bytes refused\n",
                 qpxconfig::kNvmeVsAnswerSizeCap);
      *pnStatus = VS_RESULT_PROCESSING_ERROR;
      return false;
    }
    // The result goes to a separate pointer: when realloc fails the old block is still valid, and
    // the destructor needs m_pData to free it. The extra byte is for the trailing zero.
    unsigned char* p = static_cast<unsigned char*>(realloc(m_pData, m_nSize + nLength + 1));
    if (!p) {
      *pnStatus = QPX_STATUS_MALLOC_FAILED;
      return false;
    }
    m_pData = p;
    if (pData)
      memcpy(m_pData + m_nSize, pData, nLength);
    else
      memset(m_pData + m_nSize, 0, nLength);
    m_nSize += nLength;
    // The next Append starts at this index and overwrites the zero, so only one remains, after the
    // last piece.
    m_pData[m_nSize] = 0;
    return true;
  }
  uint32_t Size() const { return m_nSize; }
  // Hands the buffer to the caller (an empty answer gets a buffer holding
  // only the zero byte).
  int HandOver(unsigned char** ppOut, int* pnSize) {
    if (!m_pData) {
      int nStatus = QPX_STATUS_SUCCESS;
      // Appending nothing still allocates one byte, which gives the caller a real buffer and a
      // size of 0.
      if (!Append(nullptr, 0, &nStatus)) return nStatus;
    }
    *ppOut = m_pData;
    *pnSize = static_cast<int>(m_nSize);
    // Ownership has passed to the caller; without this the destructor would free the buffer in
    // use.
    m_pData = nullptr;
    m_nSize = 0;
    return QPX_STATUS_SUCCESS;
  }

 private:
  const char* m_strModule;
  unsigned char* m_pData = nullptr;
  uint32_t m_nSize = 0;
};

// One exchange's reads: the response area, the read size, the clock.
class Reader {
 public:
  // The clock starts here, before any submission, so time spent submitting and in busy pauses
  // counts towards the limit.
  Reader(PDRIVE_INFO pDrive, const char* strModule, uint32_t nReadSize)
      : m_pDrive(pDrive), m_strModule(strModule), m_nReadSize(nReadSize), m_ullStartMs(PlatformMonotonicMs()) {}
  // Must be checked once before any other use, since the other methods go through m_pArea without
  // a test.
  bool Ready() const { return m_pArea != nullptr; }
  // Refers into the shared area: the next Read replaces what it shows, so anything to be kept is
  // copied out first.
  const NVME_VS_CMD_RESP& Header() const { return m_pArea->sHeader; }
  const uint8_t* Payload() const { return m_pArea->pPayload; }
  uint16_t Status() const { return m_pArea->sHeader.usStatus; }
  PDRIVE_INFO Drive() const { return m_pDrive; }
  const char* Module() const { return m_strModule; }

  // Clears the whole area and reads one response.
  int Read() {
    // Clearing first keeps the previous response's status and size from being taken for the new
    // one's if the read fails or comes back short.
    memset(m_pArea.get(), 0, sizeof(NVME_VS_RESPONSE));
    // The area has the fixed size of NVME_VS_RESPONSE, which must hold the read size plus the
    // header. Check this before raising any read size constant.
    return GetVSCommandResponseNVME(m_pDrive, reinterpret_cast<unsigned char*>(m_pArea.get()), m_nReadSize);
  }
  int ReadFirst() {
    const int nStatus = Read();
    if (nStatus != QPX_STATUS_SUCCESS)
      LogMessage(m_strModule, LOGLEVEL_ERROR, "Getting initial response data failed with status %d\n", nStatus);
    return nStatus;
  }
  // Re-reads while the drive is still working on the request.
  int WaitWhileInProcess() {
    // Only the response is read again; the request is not sent twice. The time limit is tested
    // before each pause, so a drive that stays in process cannot hold the caller for ever.
    while (Status() == VS_STATUS_CMD_IN_PROCESS) {
      if (TimedOut()) return VS_RESULT_PROCESSING_ERROR;
      PlatformSleepMs(kInProcessPauseMs);
      const int nStatus = ReadFirst();
      if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
    }
    return QPX_STATUS_SUCCESS;
  }
  bool TimedOut() const {
    // Tested between reads and not during one, so a read begun just before the limit may still run
    // for its own timeout.
    if (PlatformMonotonicMs() - m_ullStartMs < kExchangeTimeLimitMs) return false;
    LogMessage(m_strModule, LOGLEVEL_ERROR, "VS command 0x%04X/0x%04X not answered within %d seconds\n",
               Header().usCmdClass, Header().usCmdCode, kReadTimeoutS);
    return true;
  }
  // The answer's or segment's payload size, cut to what the read could hold.
  uint32_t PayloadSize() const {
    // The size comes from the drive, and copying more than was read would pick up bytes outside
    // the response. With a read of 65524, a reported 70000 is cut to 65524.
    const uint32_t nReported = Header().uiPayloadSize;
    if (nReported <= m_nReadSize) return nReported;
    LogMessage(m_strModule, LOGLEVEL_ERROR, "Response payload size %u is larger than the %u bytes read; cut\n",
               nReported, m_nReadSize);
    return m_nReadSize;
  }

 private:
  struct FreeArea {
    // The area comes from calloc, so it must go back through free and not delete.
    void operator()(NVME_VS_RESPONSE* p) const { free(p); }
  };
  PDRIVE_INFO m_pDrive;
  const char* m_strModule;
  uint32_t m_nReadSize;
  uint64_t m_ullStartMs;
  std::unique_ptr<NVME_VS_RESPONSE, FreeArea> m_pArea{
      static_cast<NVME_VS_RESPONSE*>(calloc(1, sizeof(NVME_VS_RESPONSE)))};
};

// All three must hold: the rule for this kind of answer, class 4 code 2Ah, and no header delivered
// yet in this process.
bool TakesHeader(const HEADER_RULES& rules, bool bSegment, const NVME_VS_CMD_RESP& h) {
  return (bSegment ? rules.bSegments : rules.bSingle) && IsVtSweepAnswer(h) && !gbVtSweepHeaderDelivered;
}

// Appends the current response (its header first when the rule says so).
bool AppendResponse(const Reader& reader, const HEADER_RULES& rules, bool bSegment, Answer* pAnswer,
                    int* pnStatus) {
  if (TakesHeader(rules, bSegment, reader.Header())) {
    if (!pAnswer->Append(&reader.Header(), kHeaderSize, pnStatus)) return false;
    // Set only once the header is in the buffer, so a refused or failed Append leaves the next
    // answer able to take it.
    gbVtSweepHeaderDelivered = true;
  }
  return pAnswer->Append(reader.Payload(), reader.PayloadSize(), pnStatus);
}

// Status 0: the whole answer in this response.
int DeliverSingle(const Reader& reader, const HEADER_RULES& rules, unsigned char** ppOut, int* pnSize,
                  uint8_t* pucFormat) {
  // An empty answer, or a caller without outputs, counts as success and leaves the outputs as they
  // were; callers should set them beforehand.
  if (reader.PayloadSize() == 0 || !ppOut || !pnSize) return QPX_STATUS_SUCCESS;
  Answer answer(reader.Module());
  int nStatus = QPX_STATUS_SUCCESS;
  if (!AppendResponse(reader, rules, false, &answer, &nStatus)) return nStatus;
  // The data format is reported on this path alone; the larger and the segmented answers leave
  // *pucFormat untouched.
  if (pucFormat) *pucFormat = reader.Header().ucRespDataFormat;
  return answer.HandOver(ppOut, pnSize);
}

// Status FFFDh: the answer is read again into a buffer of the size the
// drive asked for.
int DeliverLarger(Reader& reader, unsigned char** ppOut, int* pnSize) {
  // Taken straight from the header, because here it is the size needed and PayloadSize would cut
  // it to the first read.
  const uint32_t nSize = reader.Header().uiPayloadSize;
  if (nSize > qpxconfig::kNvmeVsAnswerSizeCap) {
    LogMessage(reader.Module(), LOGLEVEL_ERROR, "VS answer of %u bytes is larger than the %u bytes accepted\n",
               nSize, qpxconfig::kNvmeVsAnswerSizeCap);
    return VS_RESULT_PROCESSING_ERROR;
  }
  // Header, payload and the trailing zero byte.
  unsigned char* pBuffer = static_cast<unsigned char*>(calloc(1, nSize + kHeaderSize + 1));
  if (!pBuffer) {
    LogMessage(reader.Module(), LOGLEVEL_ERROR, "Failed to allocate new buffer of %u bytes for VS command data.",
               nSize);
    return QPX_STATUS_MALLOC_FAILED;
  }
  // If the second read fails, GetVSCommandResponseNVME logs the class and code from the start of
  // this buffer, so it is given the known header beforehand.
  memcpy(pBuffer, &reader.Header(), kHeaderSize);
  // The same answer is read again without a new submission, this time with room for all of it.
  const int nStatus = GetVSCommandResponseNVME(reader.Drive(), pBuffer, nSize);
  if (nStatus != QPX_STATUS_SUCCESS) {
    free(pBuffer);
    LogMessage(reader.Module(), LOGLEVEL_ERROR,
               "Getting second response data with increased buffer failed with status %d\n", nStatus);
    return nStatus;
  }
  // Drops the header so that the data starts where free expects the pointer. The ranges can
  // overlap, hence memmove: for 100000 bytes, 12 to 100011 move to 0 to 99999 and the zero goes to
  // 100000.
  memmove(pBuffer, pBuffer + kHeaderSize, nSize);
  pBuffer[nSize] = 0;
  // A caller without outputs still has the answer read from the drive, then thrown away.
  if (!ppOut || !pnSize) {
    free(pBuffer);
    return QPX_STATUS_SUCCESS;
  }
  *ppOut = pBuffer;
  *pnSize = static_cast<int>(nSize);
  return QPX_STATUS_SUCCESS;
}

// Status FFFBh: segments are read one after another until the final answer.
int CollectSegments(Reader& reader, const HEADER_RULES& rules, unsigned char** ppOut, int* pnSize) {
  // A segment without data would add nothing to the answer, so the exchange is refused before
  // collecting starts.
  if (reader.Header().uiPayloadSize == 0) {
    LogMessage(reader.Module(), LOGLEVEL_ERROR, "Payloadsize is 0 but status is segmented!!");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // Stricter than DeliverSingle, which takes missing outputs as success.
  if (!ppOut || !pnSize) {
    LogMessage(reader.Module(), LOGLEVEL_ERROR, "Output buffer is null but payload was returned!");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  Answer answer(reader.Module());
  int nStatus = QPX_STATUS_SUCCESS;
  while (reader.Status() == VS_STATUS_DATA_SEGMENTED) {
    // The segment must be appended before the next read, which clears the area it lies in.
    if (!AppendResponse(reader, rules, true, &answer, &nStatus)) return nStatus;
    if (reader.TimedOut()) return VS_RESULT_PROCESSING_ERROR;
    // A failed read ends the exchange with its status and no data.
    nStatus = reader.Read();
    if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  }
  // The loop ends on any status other than segmented. One that is not success discards the
  // collected segments and gives the general failure, not the result mapped for that status.
  if (reader.Status() != VS_STATUS_SUCCESS) {
    LogMessage(reader.Module(), LOGLEVEL_ERROR, "Status 0x%04X after collect VS data segements indicates failure.",
               reader.Status());
    return VS_RESULT_COMMAND_FAILED;
  }
  // The final answer carries data too: two segments of 65524 bytes and a last piece of 1000 make
  // 132048.
  if (!answer.Append(reader.Payload(), reader.PayloadSize(), &nStatus)) return nStatus;
  // The last piece of a unified event log on P1W50 counts 12 bytes more,
  // which nothing fills: zeros.
  const NVME_VS_CMD_RESP& h = reader.Header();
  // The zeros are added only after a last piece that has data, and only while no response header
  // has been delivered in this process. A piece of 1000 bytes then counts as 1012.
  if (reader.PayloadSize() != 0 && rules.bUnelPad && h.usCmdClass == kNandClass &&
      h.usCmdCode == kUnifiedEventLogCode && !gbVtSweepHeaderDelivered) {
    if (!answer.Append(nullptr, kHeaderSize, &nStatus)) return nStatus;
  }
  return answer.HandOver(ppOut, pnSize);
}

// The answer after the drive has stopped working on the request.
int FinishAnswer(Reader& reader, const HEADER_RULES& rules, unsigned char** ppOut, int* pnSize,
                 uint8_t* pucFormat) {
  int nStatus = reader.WaitWhileInProcess();
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  // The wait comes first, so in-process is no longer possible here; statuses without a case of
  // their own are refusals or unknown.
  switch (reader.Status()) {
    case VS_STATUS_READ_TOO_SMALL:
      return DeliverLarger(reader, ppOut, pnSize);
    case VS_STATUS_DATA_SEGMENTED:
      return CollectSegments(reader, rules, ppOut, pnSize);
    case VS_STATUS_SUCCESS:
      return DeliverSingle(reader, rules, ppOut, pnSize, pucFormat);
    default:
      return MapVSResponseStatus(reader.Module(), reader.Status());
  }
}

// Names the calling exchange in the log, in addition to the debug entry SubmitVSCommandNVME writes
// itself.
int SubmitLogged(const char* strModule, PDRIVE_INFO pDrive, const NVME_VS_CMD_REQ* pCommand) {
  const int nStatus = SubmitVSCommandNVME(pDrive, pCommand);
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage(strModule, LOGLEVEL_ERROR, "Failed to submit command 0x%04X/0x%04X, status = %d\n",
               pCommand->usCmdClass, pCommand->usCmdCode, nStatus);
  return nStatus;
}

struct STATUS_ROW {
  uint16_t usStatus;
  int nResult;
  const char* strText;
};
// A status without a row here ends as VS_RESULT_COMMAND_FAILED, so a new refusal needs a row to
// get its own result.
const STATUS_ROW kStatusRows[] = {
    {VS_STATUS_AUTH_REQ, VS_RESULT_AUTH_REQUIRED, "Authentication required for this VS Command"},
    {VS_STATUS_INVALID_INPUT_HDR_VER, VS_RESULT_INVALID_HEADER_VERSION,
     "The associated VS Input Header Version Number is invalid"},
    {VS_STATUS_INVALID_INPUT_DATA_VER, VS_RESULT_INVALID_DATA_VERSION,
     "The associated VS Input Data Version Number is invalid"},
    {VS_STATUS_INVALID_CMD_CLASS, VS_RESULT_INVALID_CLASS,
     "The associated Command Class in the VS Input Header is invalid"},
    {VS_STATUS_INVALID_CMD_CODE, VS_RESULT_INVALID_CODE,
     "The associated Command Code in the VS Input Header is invalid"},
    {VS_STATUS_INVALID_FIELD_IN_INPUT_DATA, VS_RESULT_INVALID_FIELD,
     "A missing or invalid field in the VS Input Payload Data"},
    {VS_STATUS_INVALID_PAYLOAD_DATA_LENGHT, VS_RESULT_INVALID_PAYLOAD_LENGTH,
     "The Payload Data Length in the VS Input Header is invalid(too small or large)"},
    {VS_STATUS_NO_MID_PROGRAMMED, VS_RESULT_NO_MID, "The drive has not had a MID programmed to it"},
    {VS_STATUS_MID_ALREAD_PROGRAMED, VS_RESULT_MID_PRESENT, "The drive has already had a MID programmed to it"},
    {VS_STATUS_NO_MID_SLOTS_AVAILABLE, VS_RESULT_NO_MID_SLOT,
     "The drive has already used all available MID slots and no addition MIDs can be written to the drive"},
    {VS_STATUS_MAX_AUTH_ATTEMPTS, VS_RESULT_MAX_AUTH_ATTEMPTS,
     "VS Authentication attempt limit reached maximum without success. Power cycle the drive"},
    {VS_STATUS_INVALID_SECURITY_STATE, VS_RESULT_INVALID_SECURITY_STATE,
     "VS Authentication state for the SSD is already enabled"},
    {VS_STATUS_ERROR_PROCESSING_CMD, VS_RESULT_PROCESSING_ERROR, "Error Processing VS Command\n"},
};

}  // namespace

// The drive type is tested first, so a record of another type never matches, whatever its model.
// pDrive must not be null.
bool IsNvmeModelIn(const DRIVE_INFO* pDrive, std::initializer_list<MODEL_SPAN> ranges) {
  return pDrive->eDriveType == NVME && IsModelInRanges(pDrive->eModel, ranges);
}

bool IsTirnelDrive(const DRIVE_INFO* pDrive) {
  return pDrive->eDriveType == NVME && IsNVMETirnelGroupModel(pDrive->eModel);
}

// Logs two entries, the text and then the number, so a status without a row can still be
// identified from the log.
int MapVSResponseStatus(const char* strModule, uint16_t usStatus) {
  const STATUS_ROW* pRow = nullptr;
  for (const STATUS_ROW& row : kStatusRows)
    if (row.usStatus == usStatus) pRow = &row;
  LogMessage(strModule, LOGLEVEL_ERROR, "%s", pRow ? pRow->strText : "Unknows VS Response Status Receieved");
  LogMessage(strModule, LOGLEVEL_ERROR, "Response status indciates error 0x%04X\n", usStatus);
  return pRow ? pRow->nResult : VS_RESULT_COMMAND_FAILED;
}

int SubmitVSCommandNVME(PDRIVE_INFO pDrive, const NVME_VS_CMD_REQ* pRequest) {
  if (!pDrive || !pRequest) return QPX_STATUS_INVALID_PARAMETER;
  // Bounds the size before the header is added and the buffer is allocated.
  if (pRequest->uiPayloadSize > qpxconfig::kNvmeVsAnswerSizeCap) return QPX_STATUS_INVALID_PARAMETER;
  uint32_t nTotal = pRequest->uiPayloadSize + kHeaderSize;
  NVME_ADMIN_COMMAND cmd;
  memset(&cmd, 0, sizeof cmd);
  cmd.ucOpcode = NVME_VS_OPCODE_REQUEST;
  cmd.uiNamespaceId = kDriveNamespace;
  // A payload of 256 bytes makes 268 in all, or 67 dwords, which is sent as 66.
  cmd.uiCDW10 = nTotal / 4 - 1;  // dwords, zero-based
  // Kept before the total is raised below, so that the copy never reads past the end of the
  // caller's request.
  const uint32_t nCopy = nTotal;
  // These drivers get at least 4096 bytes, so a total of 268 is raised and the count becomes 1023.
  // The added bytes are zeros.
  if (pDrive->eDriveType == NVME && IsRstDriver(pDrive) && nTotal < kRstMinimumTransfer) {
    nTotal = kRstMinimumTransfer;
    cmd.uiCDW10 = nTotal / 4 - 1;
  }
  if ((IsNvme(pDrive, P1W50) || IsNvme(pDrive, P1W50BGA)) && pRequest->usCmdClass == kAuthClass &&
      pRequest->usCmdCode == kAuthCodeFixedLength) {
    // Replaces the count computed so far, also one raised for the driver. 3 stands for four
    // dwords, or 16 bytes, whatever the payload size; the buffer length is not changed.
    cmd.uiCDW10 = kAuthFixedCdw10;
  }
  const bool bTirnel = IsTirnelDrive(pDrive);
  if (bTirnel) cmd.uiNamespaceId = kNoNamespace;
  // Tirnel drives get the exact total. For others 268 becomes 4096 and 5000 becomes 8192; only the
  // buffer grows here, the count in CDW10 stays.
  const uint32_t nLength =
      bTirnel ? nTotal : (nTotal + kTransferAlignment - 1) / kTransferAlignment * kTransferAlignment;
  if (IsSecondaryQueueModel(pDrive)) cmd.uiCDW12 = kSecondaryQueueCdw12;
  // Placed last because it overrides the earlier choices: Y6 gets the full buffer length as a
  // plain count, so 4096 bytes give 1024 and not 1023.
  if (IsNvme(pDrive, Y6)) {
    cmd.uiNamespaceId = kNoNamespace;
    cmd.uiCDW10 = nLength / 4;
  }
  // Zeroed, so the padding after the request holds no leftover memory when it is sent.
  unsigned char* pBuffer = static_cast<unsigned char*>(calloc(1, nLength));
  if (!pBuffer) return QPX_STATUS_INSUFFICIENT_RESOURCES;
  memcpy(pBuffer, pRequest, nCopy);
  const int nStatus = SendVSAdminCommand(pDrive, &cmd, pBuffer, nLength, kSubmitTimeoutS);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_DEBUG,
               " Failed \n CmdClass : 0x%04X\n CmdCode : 0x%04X\n Payload size : 0x%08X\n Status : %d\n",
               pRequest->usCmdClass, pRequest->usCmdCode, pRequest->uiPayloadSize, nStatus);
  }
  free(pBuffer);
  return nStatus;
}

// The caller's buffer must hold nPayloadSize plus 12 bytes, since the header is read in front of
// the payload.
int GetVSCommandResponseNVME(PDRIVE_INFO pDrive, unsigned char* pResponse, uint32_t nPayloadSize) {
  if (!pDrive || !pResponse || nPayloadSize > qpxconfig::kNvmeVsAnswerSizeCap) return QPX_STATUS_INVALID_PARAMETER;
  const uint32_t nLength = nPayloadSize + kHeaderSize;
  NVME_ADMIN_COMMAND cmd;
  memset(&cmd, 0, sizeof cmd);
  cmd.ucOpcode = NVME_VS_OPCODE_RESPONSE;
  // With the default read, 65524 + 12 = 65536 bytes are 16384 dwords, sent as 16383.
  cmd.uiCDW10 = nLength / 4 - 1;
  cmd.uiNamespaceId = IsTirnelDrive(pDrive) ? kNoNamespace : kDriveNamespace;
  if (IsSecondaryQueueModel(pDrive)) cmd.uiCDW12 = kSecondaryQueueCdw12;
  // Y6 takes the plain count, here 16384 for the default read, and reads with namespace 1 although
  // its requests are submitted with 0.
  if (IsNvme(pDrive, Y6)) {
    cmd.uiCDW10 = nLength / 4;
    cmd.uiNamespaceId = kDriveNamespace;
  }
  const int nStatus = SendVSAdminCommand(pDrive, &cmd, pResponse, nLength, kReadTimeoutS);
  if (nStatus != QPX_STATUS_SUCCESS) {
    NVME_VS_CMD_RESP header;
    // Copied into a local structure because the byte buffer need not be aligned for it. The values
    // are whatever the buffer holds after the failure.
    memcpy(&header, pResponse, sizeof header);
    LogMessage(__func__, LOGLEVEL_DEBUG,
               "Get VS response for command 0x%04X/0x%04X with payload size 0x%08X failed with status %d\n",
               header.usCmdClass, header.usCmdCode, header.uiPayloadSize, nStatus);
  }
  return nStatus;
}

// Submits and reads until the drive is no longer busy, then leaves the rest to FinishAnswer. The
// caller owns a delivered buffer.
int ProcessVSCommandNVME(PDRIVE_INFO pDrive, const NVME_VS_CMD_REQ* pCommand, unsigned char** pOutputBuffer,
                         int* pnOutputBufferSize, uint8_t* pucRespDataFormat) {
  if (!pDrive || !pCommand) return QPX_STATUS_INVALID_PARAMETER;
  // Made once outside the loop, so all submissions share one area and one clock.
  Reader reader(pDrive, kModule, FirstReadSize(pDrive, pCommand->usCmdClass, pCommand->usCmdCode));
  if (!reader.Ready()) return QPX_STATUS_MALLOC_FAILED;
  const bool bTirnel = IsTirnelDrive(pDrive);
  for (int nSubmissions = 1;; ++nSubmissions) {
    // A busy answer means the whole request is sent again, unlike the in-process status, which
    // only needs another read.
    int nStatus = SubmitLogged(kModule, pDrive, pCommand);
    if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
    nStatus = reader.ReadFirst();
    if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
    // The busy status is recognised for Tirnel drives alone; for others the first response always
    // goes on to FinishAnswer.
    if (!bTirnel || reader.Status() != VS_STATUS_TIRNEL_BUSY) break;
    LogMessage(kModule, LOGLEVEL_ERROR, "nRetryCount : %d, VS Reseponse status 0x%X sleep for 1 second\n",
               nSubmissions - 1, reader.Status());
    PlatformSleepMs(kTirnelBusyPauseMs);
    // After the last try the busy answer ends as an unknown status.
    if (nSubmissions >= kTirnelBusySubmissions) break;
  }
  return FinishAnswer(reader, RulesOf(pDrive), pOutputBuffer, pnOutputBufferSize, pucRespDataFormat);
}

int ProcessTirnelType3HdrVSCommandNVME(PDRIVE_INFO pDrive, NVME_VS_CMD_REQ* pCommand,
                                       PVS_INPUT_PAYLOAD_HDR_VER_03 pVsInputHdr, unsigned char** pOutputBuffer,
                                       int* pnOutputBufferSize) {
  if (!pDrive || !pCommand || !pVsInputHdr) return QPX_STATUS_INVALID_PARAMETER;
  Reader reader(pDrive, kType3Module, kDefaultReadSize);
  if (!reader.Ready()) return QPX_STATUS_MALLOC_FAILED;
  Answer answer(kType3Module);
  for (;;) {
    // pVsInputHdr points into pCommand, so this changes the request about to be sent. After two
    // full segments the offsets have run 0, 65524, 131048. The caller's request keeps the last
    // offset afterwards.
    pVsInputHdr->uiPayloadDataOffset = answer.Size();
    int nStatus = SubmitLogged(kType3Module, pDrive, pCommand);
    if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
    nStatus = reader.ReadFirst();
    // The wait comes before the status is judged, as every submission can be answered with
    // in-process first.
    if (nStatus == QPX_STATUS_SUCCESS) nStatus = reader.WaitWhileInProcess();
    if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
    if (reader.Status() != VS_STATUS_DATA_SEGMENTED) break;
    // Without this check the offset would not advance, and the same segment would be asked for
    // again.
    if (reader.Header().uiPayloadSize == 0) {
      LogMessage(kType3Module, LOGLEVEL_ERROR, "Payloadsize is 0 but status is segmented!!");
      return QPX_STATUS_INVALID_PARAMETER;
    }
    if (!pOutputBuffer || !pnOutputBufferSize) {
      LogMessage(kType3Module, LOGLEVEL_ERROR, "Output buffer is null but payload was returned!");
      return QPX_STATUS_INVALID_PARAMETER;
    }
    // Must come before the next submission: its offset is the size collected here, and its read
    // clears the area.
    if (!answer.Append(reader.Payload(), reader.PayloadSize(), &nStatus)) return nStatus;
    if (reader.TimedOut()) return VS_RESULT_PROCESSING_ERROR;
  }
  if (reader.Status() != VS_STATUS_SUCCESS) return MapVSResponseStatus(kType3Module, reader.Status());
  // Held in a variable because PayloadSize logs each time it has to cut.
  const uint32_t nFinal = reader.PayloadSize();
  // A command without an answer succeeds here with the outputs untouched, so it may pass null for
  // them.
  if (answer.Size() == 0 && nFinal == 0) return QPX_STATUS_SUCCESS;
  // Reached only when there is data, and data with nowhere to go is an error in this exchange.
  if (!pOutputBuffer || !pnOutputBufferSize) return QPX_STATUS_INVALID_PARAMETER;
  int nStatus = QPX_STATUS_SUCCESS;
  if (!answer.Append(reader.Payload(), nFinal, &nStatus)) return nStatus;
  return answer.HandOver(pOutputBuffer, pnOutputBufferSize);
}

int ProcessVSResponseOverUart(PDRIVE_INFO pDrive, uint16_t* pStatus, unsigned char** pOutputBuffer,
                              int* pnOutputBufferSize) {
  // Set before the first check, so every early return leaves a defined value.
  if (pStatus) *pStatus = 0;
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  Reader reader(pDrive, kUartModule, kUartReadSize);
  if (!reader.Ready()) return QPX_STATUS_MALLOC_FAILED;
  int nStatus = reader.ReadFirst();
  // Runs only after a good first read, with no header rules and no place for the data format.
  if (nStatus == QPX_STATUS_SUCCESS) nStatus = FinishAnswer(reader, kNoRules, pOutputBuffer, pnOutputBufferSize, nullptr);
  // Taken from the reader's area on success and failure alike. After a larger second read it still
  // shows read-too-small, because that read went into a separate buffer.
  if (pStatus) *pStatus = reader.Status();
  return nStatus;
}
