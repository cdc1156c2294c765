// Opening the nodelist, task lock files and the busy test. (stub)
#include "nodelist/nodelist.h"

int FrontDoorNode::Open() { return 0; }
int FrontDoorNode::OpenFiles() { return 0; }
std::int16_t FrontDoorNode::CreateLockFile() { return -1; }
void FrontDoorNode::DeleteLockFile() {}
int FrontDoorNode::FileExists(const char*) { return 0; }
int FrontDoorNode::CompilerBusy() { return 0; }
