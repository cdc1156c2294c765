#include "app/globals.h"

FDNCachedNode gNodelist;

char gConfigPath[kPathField] = {};
char gProgramDir[kPathField] = {};
char gSystemPath[kPathField] = {};
char gSemaphorePath[kPathField] = {};
char gNodelistPath[kPathField] = {};
