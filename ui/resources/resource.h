// Identifiers of the program's resources and of the device page's controls, shared by the
// resource script and the code. The "Update" button is the platform's IDOK (1).
#pragma once

#define IDD_DEVICE_PAGE 101

#define IDC_CURRENT_REVISION 1001
#define IDC_STATUS 1002
#define IDC_DSP_VERSION 1003
#define IDC_FIREWIRE_REVISION 1004
#define IDC_DSP_LABEL 1005
#define IDC_FIREWIRE_LABEL 1006
#define IDC_NEW_REVISION 1007
#define IDC_PROGRESS 1009
