// The ids of the program's string table (resources/strings.txt).
#pragma once

// The application macro list: "NAME=value;NAME=value".
constexpr unsigned kIdsApplicationMacros = 1;
// The About entry of the main dialog's system menu.
constexpr unsigned kIdsAboutBox = 101;
// The maker's MAC prefix, the initial serial-number text.
constexpr unsigned kIdsSerialNumberPrefix = 150;
constexpr unsigned kIdsInvalidSerialNumber = 202;
constexpr unsigned kIdsInvalidAddress = 203;
constexpr unsigned kIdsBrowserNotLaunched = 204;
// Outcomes of an assignment; IPADDRESS and SERIALNBR are filled in.
constexpr unsigned kIdsAssignSucceeded = 205;
constexpr unsigned kIdsAddressInUse = 206;
constexpr unsigned kIdsAssignFailed = 207;
// The address did not answer before its home page was opened.
constexpr unsigned kIdsNoDeviceAtAddress = 208;
// Address field checks; IPADDRESS is filled in.
constexpr unsigned kIdsAddressNotOnLocalSubnet = 209;
// The address is the host's own or one of its routers (IPADDRESS).
constexpr unsigned kIdsAddressIsRouter = 210;
constexpr unsigned kIdsAddressNotValid = 211;
// Outcomes that end an assignment before it began: another run holds the
// address (IPADDRESS), or its neighbour entry could not be added (IPADDRESS,
// SERIALNBR).
constexpr unsigned kIdsAddressHeld = 212;
constexpr unsigned kIdsNeighbourEntryFailed = 213;
// Why the system refused the entry, told after 213: the group (package) or
// the capability (PROGRAM) that is missing, or the system's own text (REASON).
constexpr unsigned kIdsRefusedForGroup = 214;
constexpr unsigned kIdsRefusedForCapability = 215;
constexpr unsigned kIdsRefusedBySystem = 216;
// A check that could not run ends the attempt in place of 213 (IPADDRESS):
// the ARP probe, or the echo requests.
constexpr unsigned kIdsProbeNotSent = 217;
constexpr unsigned kIdsEchoNotPossible = 218;
// Told after 213 when the entry in the way is someone else's: IPADDRESS and
// the entry as ENTRY (address, MAC, interface and what makes it theirs).
constexpr unsigned kIdsNeighbourEntryForeign = 219;
constexpr unsigned kIdsSocketsNotStarted = 230;
// Start-up on a system with capabilities: RIGHTS names the missing ones,
// PROGRAM is the path of the program to grant them to.
constexpr unsigned kIdsNetworkRightsMissing = 240;
// The same on a system that grants them by elevation (Windows).
constexpr unsigned kIdsElevationMissing = 241;
// Start-up where the network rights belong to a helper program that this
// user may not run: PROGRAM is the helper's path.
constexpr unsigned kIdsHelperNotAllowed = 242;
// Why a job run by the helper PROGRAM failed without its outcome: its exit
// status or signal (NUMBER), or the system's reason it could not start.
constexpr unsigned kIdsHelperExited = 243;
constexpr unsigned kIdsHelperKilled = 244;
constexpr unsigned kIdsHelperNotStarted = 245;
// A stop this process did not ask for ended the helper's job: the signal's number.
constexpr unsigned kIdsHelperStopped = 246;
// Captions of the third button: idle, and while an assignment runs.
constexpr unsigned kIdsExit = 250;
constexpr unsigned kIdsCancel = 251;
// The application title, the caption of every message box.
constexpr unsigned kIdsAppTitle = 57344;
