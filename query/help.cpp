#include "query/help.h"

#include <cstring>
#include <string>

#include "kestrel_version.h"

namespace query {

const std::string kVersionText = std::string("kestrel-query (Kestrel) ") + kKestrelVersion + "\n";

namespace {

struct Command {
  const char* name;
  const char* help;
};

constexpr Command kCommands[] = {
    {"node",
     "Usage: kestrel-query node ADDRESS\n"
     "\n"
     "Prints the nodelist record of the system at ADDRESS (zone:net/node or\n"
     "zone:net/node.point): its system name, location, sysop, phone number, speed and\n"
     "modem flags, and the phone number made dialable by the nodelist's dialling rules\n"
     "with its cost. \"cost: none\" (null in JSON) means the translation failed; an\n"
     "empty dialable number means the nodelist names no country code.\n"
     "\n"
     "Example:\n"
     "  kestrel-query node 2:250/101\n"},
    {"points",
     "Usage: kestrel-query points ADDRESS\n"
     "\n"
     "Lists the points of the node at ADDRESS (zone:net/node), one line each: the\n"
     "point's address, its sysop and its system name.\n"
     "\n"
     "Example:\n"
     "  kestrel-query points 2:250/101\n"},
    {"nodes",
     "Usage: kestrel-query nodes ZONE:NET\n"
     "\n"
     "Lists the nodes of a net, its host (node 0) first and without their points, one\n"
     "line each: address, sysop and system name.\n"
     "\n"
     "Example:\n"
     "  kestrel-query nodes 2:250\n"},
    {"nets",
     "Usage: kestrel-query nets ZONE\n"
     "\n"
     "Lists the nets of a zone by their hosts' entries (zone:net/0), the zone's own\n"
     "entry zone:zone/0 among them, one line each: address, sysop and system name.\n"
     "\n"
     "Example:\n"
     "  kestrel-query nets 2\n"},
    {"zones",
     "Usage: kestrel-query zones\n"
     "\n"
     "Lists the zones by their own entries (zone:zone/0), one line each: address,\n"
     "sysop and system name. A zone without an entry of its own is not listed.\n"
     "\n"
     "Example:\n"
     "  kestrel-query zones\n"},
    {"sysop",
     "Usage: kestrel-query sysop NAME\n"
     "\n"
     "Lists every system whose sysop has this name, one line each: address, sysop and\n"
     "system name, in the order of the name index. Letter case does not matter; the\n"
     "words of the name may be given as one argument or several.\n"
     "\n"
     "The name index holds the first 15 characters of each name, so NAME has at most\n"
     "15: give the first 15 of a longer name. Two characters are patterns:\n"
     "  _   ends the name there: every name that begins with what stands before it\n"
     "      (\"Jo_\" finds John Doe and Joan Smith);\n"
     "  ,   stands for any one character (\"M,ller\" finds Muller and Moller). The\n"
     "      search stops at the first name in index order that does not match, so\n"
     "      matching names after it are not listed.\n"
     "\n"
     "Example:\n"
     "  kestrel-query sysop 'John Doe'\n"},
    {"dial",
     "Usage: kestrel-query dial NUMBER\n"
     "\n"
     "Translates a phone number as the nodelist writes it (country code, area code\n"
     "and number joined by dashes) into the number a modem dials, by the nodelist's\n"
     "dialling rules, and prints it with its cost.\n"
     "\n"
     "Example:\n"
     "  kestrel-query dial 49-89-1234\n"},
};

const char kProgramHelp[] =
    "Usage: kestrel-query [OPTIONS] COMMAND [ARGUMENT]\n"
    "\n"
    "Looks things up in FrontDoor's compiled nodelist.\n"
    "\n"
    "Commands:\n"
    "  node ADDRESS      the record of one system, with its dialable number and cost\n"
    "  points ADDRESS    the points of a node\n"
    "  nodes ZONE:NET    the nodes of a net\n"
    "  nets ZONE         the nets of a zone\n"
    "  zones             the zones\n"
    "  sysop NAME        every system of a sysop (\"_\" and \",\" are patterns)\n"
    "  dial NUMBER       a nodelist phone number made dialable, with its cost\n"
    "Each command's --help says more (kestrel-query sysop --help).\n"
    "\n"
    "Finding the nodelist (as kestrel does, unless an option names it):\n"
    "  SETUP.FD in the directory named by FD, else in the current directory, names\n"
    "  the nodelist and semaphore directories; drive letters resolve through\n"
    "  KESTREL_DRIVE_C and the like. The task lock file is FDNODE0.BSY, or\n"
    "  FDNODE0.<task> with TASK set, in the semaphore directory.\n"
    "  --setup FILE      read this SETUP.FD\n"
    "  --nodelist DIR    the nodelist directory, with\n"
    "  --system DIR      the directory of the task lock file\n"
    "  --no-lock         take no task lock file\n"
    "\n"
    "Output:\n"
    "  aligned columns; --json writes one JSON object per line, each address as\n"
    "  \"zone:net/node.point\". Texts are converted from the nodelist's code page\n"
    "  (KESTREL_CODEPAGE: 437, the default, 850 or 866) to UTF-8, and names typed\n"
    "  are converted back; --raw writes the bytes as stored (in JSON each byte as the\n"
    "  character of the same number) and takes names as bytes.\n"
    "\n"
    "  --batch           commands from standard input, one a line, each answer ended\n"
    "                    by an empty line (man kestrel-query)\n"
    "  --help, -h        this text, or a command's\n"
    "  --version         the version\n"
    "\n"
    "Exit status: 0 something was found, 1 nothing was, 2 a usage error, 11 the\n"
    "nodelist cannot be opened or is damaged.\n"
    "\n"
    "Example:\n"
    "  kestrel-query --setup /srv/fd/SETUP.FD points 2:250/101\n";

}  // namespace

const char* ProgramHelp() { return kProgramHelp; }

const char* CommandHelp(const std::string& command) {
  for (const Command& c : kCommands) {
    if (command == c.name) return c.help;
  }
  return nullptr;
}

}  // namespace query
