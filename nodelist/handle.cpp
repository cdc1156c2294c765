// FDNFind: the search handle. (stub)
#include "nodelist/nodelist.h"

FDNFind::FDNFind()
    : key{}, kind(NoKind), recordRef(0), zone(0), net(0), node(0), point(0), extraWord1(0),
      extraWord2(0), pathPage{}, pathSlot{}, pathCount{}, depth(0), extraByte(0), atEnd(1),
      stamp(0), owner(nullptr) {}
int FDNFind::Accept() { return 1; }
FDNFind FDNFind::Advance() { return *this; }
FDNPosition FDNFind::Position() const { return 0; }
int FDNFind::SetPosition(FDNPosition) { return 0; }
int FDNFind::SetPosition(FDNPosition, FrontDoorNode&) { return 0; }
