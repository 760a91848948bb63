// The drive models of the maker as fixed numbers. Code everywhere decides by
// the model's number and by ranges of numbers: 1000-1999 SATA, 2000-2999 SAS,
// 3000 and above NVMe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

typedef enum _DRIVE_MODEL : int32_t {
    UNSUPPORTED_MODEL = 0,       // not a drive of the maker, or not recognised
    UNKNOWN_QUVERA_MODEL = 1,    // a drive of the maker whose model is not identified

    // SATA models
    K260 = 1000,
    G620M = 1001,
    G620E = 1002,
    G640M = 1003,
    G580 = 1004,
    H820 = 1005,
    H820DC = 1006,
    H820IT = 1007,
    H820ITL = 1008,
    H840 = 1009,
    H840DC = 1010,
    H870 = 1011,
    H930 = 1012,
    JV240 = 1013,
    JV310 = 1014,
    JV470 = 1015,
    RK130 = 1016,
    RK280 = 1017,
    S3R60 = 1018,
    S3R80 = 1019,
    S6K20ECO = 1020,
    S6K20PRO = 1021,
    S6K20MAX = 1022,
    RK350 = 1023,
    S6N30ECO = 1024,
    S6N30PRO = 1025,
    S6N30MAX = 1026,
    JV620 = 1027,
    S6N31 = 1028,
    S6N32 = 1029,
    RK710 = 1030,
    S3W50 = 1031,
    JV880 = 1032,
    RK590 = 1033,
    RK591 = 1034,
    S6T50MAX = 1035,
    S6T50PRO = 1036,
    S6T50BOOT = 1037,
    JV621 = 1038,
    RK592 = 1039,
    RK593 = 1040,
    RK594 = 1041,
    JV624 = 1042,
    DASK1 = 1043,
    S6V80MAX = 1044,
    S6V80PRO = 1045,
    S6V80BOOT = 1046,

    // SAS models (DASK2 is a portable drive behind a USB bridge that answers
    // SCSI commands)
    W724DC = 2000,
    W736DC = 2001,
    W758DC = 2002,
    W759DC = 2003,
    DASK2 = 2004,

    // NVMe models
    P4G10ECO = 3000,
    P4G10MAX = 3001,
    P8M60MAX = 3002,
    P8M60PRO = 3003,
    P8P70ECO = 3004,
    P8P70MAX = 3005,
    P8P70PRO = 3006,
    SKARUL = 3007,
    P1X80 = 3008,
    P4J30ECO = 3009,
    P4J30MAX = 3010,
    P4J30PRO = 3011,
    Y3 = 3012,
    Y8 = 3013,
    P8S90PRO = 3014,
    P8S90MAX = 3015,
    P1U70IT = 3016,
    P8S90ECO = 3017,
    P1Z40 = 3018,
    P1X80S = 3019,
    Y3W2 = 3020,
    P1X90 = 3021,
    R7 = 3022,
    P1Z40V = 3023,
    P4L60PRO = 3024,
    P4L60MAX = 3025,
    P1Z60 = 3026,
    Y6 = 3027,
    Y2S = 3028,
    PRYLE = 3029,
    P2Q60 = 3030,
    P1W50 = 3031,
    Y9 = 3032,
    P3H10 = 3033,
    P4L75PRO = 3034,
    P4L75MAX = 3035,
    P9H60PRO = 3036,
    P9H60MAX = 3037,
    P3H30 = 3038,
    P5Y70 = 3039,
    P1W30 = 3040,
    P1W50BGA = 3041,
} DRIVE_MODEL;

// Bases of the three ranges and the rows of their tables.
constexpr int SATA_MODEL_BASE = 1000;
constexpr int SAS_MODEL_BASE = 2000;
constexpr int NVME_MODEL_BASE = 3000;
constexpr int SATA_MODEL_COUNT = 47;
constexpr int SAS_MODEL_COUNT = 5;
constexpr int NVME_MODEL_COUNT = 42;

// One model, or the models from first to last, of a model rule.
struct MODEL_SPAN {
    DRIVE_MODEL eFirst, eLast;
    constexpr MODEL_SPAN(DRIVE_MODEL eModel) : eFirst(eModel), eLast(eModel) {}  // NOLINT: a model is a span of one
    constexpr MODEL_SPAN(DRIVE_MODEL eFrom, DRIVE_MODEL eTo) : eFirst(eFrom), eLast(eTo) {}
};

// True when the model lies in one of the ranges.
inline bool IsModelInRanges(DRIVE_MODEL eModel, std::initializer_list<MODEL_SPAN> ranges) {
    for (const MODEL_SPAN& r : ranges)
        if (eModel >= r.eFirst && eModel <= r.eLast) return true;
    return false;
}
template <size_t N>
inline bool IsModelInRanges(DRIVE_MODEL eModel, const MODEL_SPAN (&ranges)[N]) {
    for (const MODEL_SPAN& r : ranges)
        if (eModel >= r.eFirst && eModel <= r.eLast) return true;
    return false;
}
