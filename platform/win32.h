// The one platform header every source of the tool includes.
// Windows builds get the real Win32 headers; Linux gets our own declarations of the subset the tool uses.
#pragma once

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#  include <winioctl.h>
#  include <setupapi.h>
#  include <commctrl.h>
#  if defined(FLASHTOOL_SIM)
#    include "sim/sim_calls.h"
#  endif
#else
#  include "host/win32_host.h"
#  include "sim/sim_calls.h"
#endif
