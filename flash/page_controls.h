// The device page's controls that the update engine writes to: the status text and the progress bar.
// The page's resource header may define the same ids; the guards let both be included together.
#pragma once

#ifndef IDC_STATUS
#define IDC_STATUS 1002
#endif
#ifndef IDC_PROGRESS
#define IDC_PROGRESS 1009
#endif
