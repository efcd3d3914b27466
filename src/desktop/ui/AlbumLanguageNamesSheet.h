// The page that edits the month and weekday names: a row per weekday and per month, each with the
// name and its short form. An empty field shows the built-in name greyed and leaves it in force; a
// typed name is stored in the object's names at once (and the object reports its change).
//
// Threads: main thread only.
#pragma once

namespace ost {

// Registers the page for the names' property-page GUID in the interface factory / takes it back.
void RegisterAlbumLanguageNamesSheet();
void UnregisterAlbumLanguageNamesSheet();

}  // namespace ost
