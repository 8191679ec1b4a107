// Image entries of a track: one line of the images list, "file name", a TAB,
// the description, a TAB and the time "[mm:ss]", trailing empty fields left
// out. The four shapes:
//   name
//   name TAB description
//   name TAB " " TAB [mm:ss]        (a time without description keeps a
//                                    blank, as empty fields do not count)
//   name TAB description TAB [mm:ss]
// File names lying in the track's folder or below are stored relative to it
// ("art/front.jpg"); others as given (a full path).
#pragma once

#include <QString>

// Longest entry the tag keeps.
inline constexpr int kImageEntryMax = 255;
// The time box's text when no digit is filled in (two blanks, ":", two blanks).
inline constexpr const char* kEmptyImageTime = "  :  ";

// True for a name to be taken from the track's folder: it starts with neither
// "/" nor "\" and has no drive ("C:") in front.
bool IsRelativeImageName(const QString& Name);

// The file to open for a stored name. A relative name is put after TrackDir
// (the track's folder, with or without a final "/"), its "\" (from tags
// written on Windows) turned into "/"; so is a name starting with "\". Full
// paths starting with "/" and names with a drive are returned unchanged.
QString ResolveImageName(const QString& Name, const QString& TrackDir);

// The name to store for a file the user chose: relative to TrackDir when the
// file lies in that folder or below it, else unchanged. Names compare as the
// file system does, with case.
QString StoredImageName(const QString& FileName, const QString& TrackDir);

// The entry for a stored name, a description and the dialog's time text
// ("01:25"; "  :  " or blanks for none). TABs inside the name or description
// become blanks, so they cannot shift the fields. Cut to 255 characters.
QString BuildImageEntry(const QString& Name, const QString& Description, const QString& TimeText);

// An entry taken apart for the image properties dialog.
struct TImageEntryFields {
  QString FileName;     // resolved (ResolveImageName), trimmed
  QString Description;  // trimmed; empty for the lone blank
  QString Time;         // "mm:ss" from inside the brackets, or empty
};
TImageEntryFields SplitImageEntry(const QString& Entry, const QString& TrackDir);
