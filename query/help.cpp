/*
 * Keeps the help texts as string constants and hands them out by pointer. A table pairs each
 * command word with its text, and a lookup walks that table until a name equals the word asked
 * for; the program-wide text stands apart and needs no lookup. The pointers refer to static
 * storage, so a caller may keep them but must not free them. The texts also describe options that
 * ParseOptions reads, and nothing in the code ties the two together.
 */
#include "query/help.h"

#include <cstring>
#include <string>

#include "kestrel_version.h"

namespace query {

// The std::string on the left makes both plus signs join strings, since two character arrays
// cannot be added. The extern declaration in the header gives this const external linkage; a const
// at namespace scope is otherwise local to its file, and others could not link to it. The text
// carries its own newline.
const std::string kVersionText = std::string("kestrel-query (Kestrel) ") + kKestrelVersion + "\n";

namespace {

// Both pointers refer to string literals, so a row is a compile-time constant and owns nothing.
struct Command {
  const char* name;
  const char* help;
};

// The array takes its size from its rows, so a row is all that CommandHelp needs to find a new
// command. Adjacent literals are joined into one string, so each line of a text carries its own
// newline, and the comma after the name is what separates the two fields: without it name and text
// would fuse into one long name and help would be null.
constexpr Command kCommands[] = {
    {"node",
     "Usage: kestrel-query node ADDRESS\n"
     "\n"
     "Prints the nodelist record of the system at ADDRESS (zone:net/node or\n"
     "zone:net/node.point): its status and hub, system name, location, sysop, phone\n"
     "number, speed and modem flags, and the phone number made dialable by the\n"
     "nodelist's dialling rules with its cost. A phone number without a digit (such\n"
     "as -Unpublished-) cannot be dialled: dialable and cost are \"none\" (null in\n"
     "JSON), with the reason. Otherwise \"cost: none\" means the translation failed;\n"
     "an empty dialable number means the nodelist names no country code.\n"
     "\n"
     "The status is the keyword of the system's line: zone, region, host, hub, pvt,\n"
     "hold, down or node (a plain one); unknown for an FDNODE.FDA record. The hub is\n"
     "the nearest Hub of the node's net before it in the nodelist.\n"
     "\n"
     "Example:\n"
     "  kestrel-query node 2:250/101\n"},
    {"points",
     "Usage: kestrel-query points ADDRESS\n"
     "\n"
     "Lists the points of the node at ADDRESS (zone:net/node), one line each: the\n"
     "point's address, status and hub, its sysop and its system name.\n"
     "\n"
     "Example:\n"
     "  kestrel-query points 2:250/101\n"},
    {"nodes",
     "Usage: kestrel-query nodes [--status LIST] ZONE:NET\n"
     "\n"
     "Lists the nodes of a net, its host (node 0) first and without their points, one\n"
     "line each: address, status, hub, sysop and system name.\n"
     "  --status LIST     only the nodes of these statuses, by name, separated by\n"
     "                    commas: zone, region, host, hub, pvt, hold, down, node,\n"
     "                    unknown\n"
     "\n"
     "Example:\n"
     "  kestrel-query nodes --status hub,host 2:250\n"},
    {"nets",
     "Usage: kestrel-query nets ZONE\n"
     "\n"
     "Lists the nets of a zone by their hosts' entries (zone:net/0), the zone's own\n"
     "entry zone:zone/0 among them, one line each: address, status, hub, sysop and\n"
     "system name.\n"
     "\n"
     "Example:\n"
     "  kestrel-query nets 2\n"},
    {"zones",
     "Usage: kestrel-query zones\n"
     "\n"
     "Lists the zones by their own entries (zone:zone/0), one line each: address,\n"
     "status, hub, sysop and system name. A zone without an entry of its own is not\n"
     "listed.\n"
     "\n"
     "Example:\n"
     "  kestrel-query zones\n"},
    {"sysop",
     "Usage: kestrel-query sysop [--key] NAME\n"
     "\n"
     "Lists every system whose sysop has this name, one line each: address, status,\n"
     "hub, sysop and system name, in the order of the name index. Letter case does\n"
     "not matter; the words of the name may be given as one argument or several, and\n"
     "a blank and an underscore both mean a blank (\"Paul_Hayton\"). Two characters\n"
     "are patterns:\n"
     "  *   at the end: every name that begins with what stands before it (\"Jo*\"\n"
     "      finds John Doe and Joan Smith);\n"
     "  ?   any one character (\"M?ller\" finds Muller and Moller).\n"
     "The name index holds the first 15 characters of each name: a longer NAME is\n"
     "searched by them and compared whole; a NAME of exactly 15 finds every name\n"
     "that begins with them.\n"
     "\n"
     "  --key   NAME is a name key with the index's own patterns, as it stands:\n"
     "  _   ends the name there: every name that begins with what stands before it\n"
     "      (\"Jo_\");\n"
     "  ,   stands for any one character (\"M,ller\"). The search stops at the first\n"
     "      name in index order that does not match, so matching names after it are\n"
     "      not listed.\n"
     "\n"
     "Example:\n"
     "  kestrel-query sysop 'John Doe'\n"},
    {"dial",
     "Usage: kestrel-query dial NUMBER\n"
     "\n"
     "Translates a phone number as the nodelist writes it (country code, area code\n"
     "and number joined by dashes) into the number a modem dials, by the nodelist's\n"
     "dialling rules, and prints it with its cost. NUMBER holds at least one digit.\n"
     "\n"
     "Example:\n"
     "  kestrel-query dial 49-89-1234\n"},
};

// The command list is written out by hand, not drawn from kCommands, so a new command needs a line
// here as well as a row there. The --nodelist and --system lines read on as one sentence and must
// stay next to each other; they reflect the check in ParseOptions that --nodelist comes with
// --system or --no-lock.
const char kProgramHelp[] =
    "Usage: kestrel-query [OPTIONS] COMMAND [ARGUMENT]\n"
    "\n"
    "Looks things up in FrontDoor's compiled nodelist.\n"
    "\n"
    "Commands:\n"
    "  node ADDRESS      the record of one system, with its dialable number and cost\n"
    "  points ADDRESS    the points of a node\n"
    "  nodes ZONE:NET    the nodes of a net (--status hub,host: of these statuses)\n"
    "  nets ZONE         the nets of a zone\n"
    "  zones             the zones\n"
    "  sysop NAME        every system of a sysop (\"*\" at the end and \"?\" are\n"
    "                    patterns; --key: a name key with \"_\" and \",\")\n"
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
    "  aligned columns; --json writes one JSON object per line. An address is\n"
    "  \"zone:net/node\", a point's \"zone:net/node.point\"; a system's status is\n"
    "  zone, region, host, hub, pvt, hold, down, node or unknown. Texts are converted\n"
    "  from the nodelist's code page (KESTREL_CODEPAGE: 437, the default, 850 or 866)\n"
    "  to UTF-8, and names typed are converted back; --raw writes the bytes as stored\n"
    "  (in JSON each byte as the character of the same number) and takes names as\n"
    "  bytes.\n"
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

// The array turns into a pointer to its first character, valid for the whole run.
const char* ProgramHelp() { return kProgramHelp; }

// Compares whole words, letter case included: "node" returns the first row's text, while "Node",
// "nod" and an empty word match no row.
const char* CommandHelp(const std::string& command) {
  for (const Command& c : kCommands) {
    // Comparing a std::string with a const char* compares characters, not pointers. The text
    // outlives the loop because c refers to a row of the static table.
    if (command == c.name) return c.help;
  }
  // Null marks an unknown command, so a caller tests the result before printing it.
  return nullptr;
}

}  // namespace query
