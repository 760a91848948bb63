#include "cli/banner.h"

#include <cstdio>

#include "base/printer.h"

namespace {

// The maker's notice; it carries its own line break.
const char kBannerLine[] = "Quvera Tallyard qpxcli. Copyright (C) Quvera. All rights reserved.\n";

}  // namespace

void DisplayBanner() {
  char strText[sizeof(kBannerLine) + 2];
  snprintf(strText, sizeof(strText), "\n%s\n", kBannerLine);
  DisplayResultCommon(strText, gbIsSuppressSet, gfp);
}
