/*
 * Picks the row of a fixed table that describes a simulated drive's firmware family, either by a
 * name given in the drive entry or by searching its model number. Callers get a reference to a
 * constant row, which stays valid for the whole run, and can pass it on to the consumer check,
 * which looks at the group alone. No state is kept between calls.
 */
#include "sim/vu_drive_models.h"

#include <cstring>
#include <string>

#include "sim/drive_entry.h"
#include "sim/json_util.h"

namespace sim {

namespace {

const SIM_VU_GROUP O = SIM_VU_GROUP_OTHER, A = SIM_VU_GROUP_A, B = SIM_VU_GROUP_B, E = SIM_VU_GROUP_E,
                   J = SIM_VU_GROUP_JV620;

// The order of the rows does not decide a match, because the longest name wins. An offset of 0
// goes with a null generation, so check the offset before using the text.
const SIM_VU_MODEL kModels[] = {
    {"K260", O, false, false, false, 0, nullptr},      {"G620M", O, false, false, false, 0, nullptr},
    {"G620E", O, false, false, false, 0, nullptr},     {"G640M", O, false, false, false, 0, nullptr},
    {"G580", O, false, false, false, 0, nullptr},      {"H820", O, false, false, false, 0, nullptr},
    {"H820DC", O, false, false, false, 0, nullptr},    {"H820IT", O, false, false, false, 0, nullptr},
    {"H820ITL", O, false, false, false, 0, nullptr},   {"H840", O, false, false, false, 0, nullptr},
    {"H840DC", O, false, false, false, 0, nullptr},    {"H870", O, false, false, false, 0, nullptr},
    {"H930", O, false, false, false, 0, nullptr},      {"JV240", O, false, false, false, 0, nullptr},
    {"JV310", O, false, false, false, 0, nullptr},     {"JV470", E, false, true, false, 0, nullptr},
    {"RK130", A, false, false, true, 0, nullptr},      {"RK280", A, false, false, true, 0, nullptr},
    {"S3R60", E, false, true, false, 0, nullptr},      {"S3R80", E, false, true, false, 0, nullptr},
    {"S6K20ECO", E, false, true, false, 0, nullptr},   {"S6K20PRO", E, false, true, false, 0, nullptr},
    {"S6K20MAX", E, false, true, false, 0, nullptr},   {"RK350", A, true, false, false, 0, nullptr},
    {"S6N30ECO", E, false, true, false, 0, nullptr},   {"S6N30PRO", E, false, true, false, 0, nullptr},
    {"S6N30MAX", E, false, true, false, 0, nullptr},   {"JV620", J, true, false, false, 0, nullptr},
    {"S6N31", E, false, true, false, 0, nullptr},      {"S6N32", E, false, true, false, 0, nullptr},
    {"RK710", E, false, true, false, 0, nullptr},      {"S3W50", E, false, true, false, 0, nullptr},
    {"JV880", E, false, true, false, 0, nullptr},      {"RK590", B, true, false, false, 0, nullptr},
    {"RK591", B, true, false, false, 435, "T41"},      {"S6T50MAX", E, false, false, false, 0, nullptr},
    {"S6T50PRO", E, false, false, false, 0, nullptr},  {"S6T50BOOT", E, false, false, false, 0, nullptr},
    {"JV621", B, true, false, false, 406, "T41"},      {"RK592", B, true, false, false, 435, "R53"},
    {"RK593", B, true, false, false, 435, "T61"},      {"RK594", B, true, false, false, 435, "T85"},
    {"JV624", B, true, false, false, 406, "T85"},      {"DASK1", B, false, false, false, 0, nullptr},
    {"S6V80MAX", E, false, false, false, 0, nullptr},  {"S6V80PRO", E, false, false, false, 0, nullptr},
    {"S6V80BOOT", E, false, false, false, 0, nullptr},
};

// The empty name has length 0, so the first matching row replaces it; it is returned when nothing
// matches.
const SIM_VU_MODEL kUnnamed = {"", O, false, false, false, 0, nullptr};

}  // namespace

const SIM_VU_MODEL& VuModel(const cJSON* pDrive) {
  const std::string named = JsonText(JsonItem(pDrive, "vu"), "model");
  const std::string text = named.empty() ? DriveModel(pDrive) : named;
  const SIM_VU_MODEL* pBest = &kUnnamed;
  for (const SIM_VU_MODEL& m : kModels) {
    // A given name must equal a row's name in full, and an unknown one gives kUnnamed without
    // trying the model number. A model number only has to contain the name.
    const bool bMatch = named.empty() ? text.find(m.pName) != std::string::npos : text == m.pName;
    // A model number containing "H820ITL" also matches "H820" and "H820IT"; lengths 4, 6 and 7
    // make "H820ITL" win wherever it stands in the table.
    if (bMatch && std::strlen(m.pName) > std::strlen(pBest->pName)) pBest = &m;
  }
  return *pBest;
}

bool IsVuConsumer(const SIM_VU_MODEL& model) {
  // Groups E and OTHER give false, and so does kUnnamed, which is in OTHER. A new group counts as
  // not consumer until it is added here.
  return model.eGroup == SIM_VU_GROUP_A || model.eGroup == SIM_VU_GROUP_B || model.eGroup == SIM_VU_GROUP_JV620;
}

}  // namespace sim
