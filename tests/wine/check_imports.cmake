# Checks a release program file (cmake -DOBJDUMP=... -DPROGRAM=... -P check_imports.cmake): a GUI program
# that imports Windows' own DLLs only and reaches the interfaces through Windows' own device calls.
cmake_minimum_required(VERSION 3.21)
set(windows_dlls kernel32.dll user32.dll comctl32.dll setupapi.dll msvcrt.dll)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${PROGRAM}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" dll_lines "${dump}")
if(NOT dll_lines)
  message(FATAL_ERROR "${PROGRAM}: no import table found")
endif()
set(foreign "")
foreach(line IN LISTS dll_lines)
  string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST windows_dlls)
    list(APPEND foreign ${dll})
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "${PROGRAM} imports DLLs that Windows does not have by itself: ${foreign}")
endif()

if(NOT dump MATCHES "Subsystem[ \t]+0*2[ \t]")
  message(FATAL_ERROR "${PROGRAM} is not a GUI program (subsystem 2)")
endif()

# The device calls come from Windows, not from anything linked in.
foreach(call SetupDiGetClassDevsA SetupDiEnumDeviceInterfaces SetupDiGetDeviceInterfaceDetailA CreateFileA
             DeviceIoControl PropertySheetA)
  if(NOT dump MATCHES "[ \t]${call}\n")
    message(FATAL_ERROR "${PROGRAM} does not import ${call}")
  endif()
endforeach()

# Nothing of the simulated interfaces: neither their calls nor the sim program's set-up.
file(STRINGS ${PROGRAM} sim_traces REGEX "FLASHSIM_|SimCreateFileA|SimDeviceIoControl|SimSetupDi")
if(sim_traces)
  message(FATAL_ERROR "${PROGRAM} carries parts of the simulated interfaces: ${sim_traces}")
endif()
