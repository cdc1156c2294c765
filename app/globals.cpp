/*
 * Path fields, empty strings before any dynamic initialization runs.
 */
#include "app/globals.h"

char gConfigPath[kPathField] = {};
char gProgramDir[kPathField] = {};
char gSystemPath[kPathField] = {};
char gSemaphorePath[kPathField] = {};
char gNodelistPath[kPathField] = {};
