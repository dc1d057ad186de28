/* zandrel_ids.h - numbers of the module's resources: texts, dialogs and their controls.
   Shared by the resource script and any code that wants the names. */
#ifndef ZANDREL_IDS_H
#define ZANDREL_IDS_H

/* text table */
#define IDS_ISPASSWORD      1000
#define IDS_INIFILE         1001
#define IDS_SCREENSAVER     1002
#define IDS_PASSWORD        1003
#define IDS_DIFFERENTPW     1004
#define IDS_CHANGEPW        1005
#define IDS_BADOLDPW        1006
#define IDS_APPNAME         1007
#define IDS_NOHELPMEMORY    1008
#define IDS_HELPFILE        1009
#define IDS_NOSAVESETTINGS  1010
#define IDS_NOSAVEPASSWORD  1011

/* icon */
#define ID_APP              100

/* dialog templates */
#define DLG_CHANGEPASSWORD  2000
#define DLG_GETPASSWORD     2001
#define DLG_INVALIDPASSWORD 2002
#define DLG_SCRNSAVECONFIGURE 2003

/* configuration dialog */
#define IDC_SPEED           104
#define IDC_SOUND           106
#define IDC_PWPROTECTED     108
#define IDC_SETPASSWORD     109

/* password prompt and incorrect-password box */
#define IDC_PWLABEL         103
#define IDC_PWEDIT          107
#define IDC_PWICON          108

/* change-password dialog */
#define IDC_OLDLABEL        100
#define IDC_NEWLABEL        101
#define IDC_RETYPELABEL     102
#define IDC_OLDEDIT         104
#define IDC_NEWEDIT         105
#define IDC_RETYPEEDIT      106
#define IDC_HELP            109

#endif
