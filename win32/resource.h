#pragma once

// Resource and control ids of the Windows program, shared by its .rc file and
// its code (so plain #defines, which the resource compiler reads too).
#define IDR_MAINFRAME 128
#define IDD_TEMBRIX_DIALOG 102

#define IDC_CONVERT 1000
#define IDC_EXIT 1002
#define IDC_OFFSET 1003
#define IDC_HALF_FREQUENCY 1004

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
