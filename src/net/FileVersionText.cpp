/*
 * Formats the running program's version record as dotted text, with zeros standing in when the
 * record is missing.
 */
#include "net/FileVersionText.h"

#include "platform/Programs.h"
#include "support/Format.h"

std::string GetFileVersionText(Programs& programs) {
    const FileVersion version = programs.GetFileVersion().value_or(FileVersion{});
    return FormatText("%d.%02d.%03d.%03d", version.major, version.minor, version.build, version.revision);
}
