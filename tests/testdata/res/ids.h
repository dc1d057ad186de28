/* ids.h - a header as a resource script includes it: guards, C declarations, numbers. */
#ifndef TEST_IDS_H
#define TEST_IDS_H

#define IDD_ALL    500
#define ID_LEFT    1
#define ID_RIGHT   2
#define ID_CENTRE  (ID_RIGHT + 1)
#define ID_EDIT    0x0004
#define MAKEPAIR(a, b) ((a) | (b))   /* function-like: skipped in a header */

typedef struct tagTHING { int a; char c; } THING;
extern const char* szQuote;  /* "not a string' */
int Function(char c = '"');

#ifdef NOT_DEFINED_ANYWHERE
#define ID_LEFT 99
#endif

#endif
