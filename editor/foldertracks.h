// The tracks of a folder in name order, for going through an album track by
// track.
#pragma once

#include <QString>
#include <QStringList>

// Of the names in Names, those ending in ".mp3" in any case, in name order
// (letters' case aside first, then exactly): the one after Current (Step 1)
// or before it (Step -1). Current need not be among them. Empty at either
// end of the list.
QString NeighbourTrack(const QStringList& Names, const QString& Current, int Step);
