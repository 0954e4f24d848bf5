#pragma once
// The project file: new, save and open are QWorkspace operations (declared
// with the workspace, defined in QProjectFile.cpp); this header holds what
// they share with their callers and tests.
//
// The file, front to back, with no header or file version of its own:
//   1. the project's object record (its sites, memo and object box);
//   2. for each site in list order: the folder pack of its template folder
//      ({work}\template), then that of its user folder ({work}\user).
// The sites' data, preview and publishing folders are not kept. Packs keep
// files' bytes only, not their times.

#include <string>

namespace zelk {

// The extension of project files, with its dot.
inline constexpr char16_t kProjectFileExtension[] = u".kvq";

// A progress position of the open: nBase plus the whole part of
// (nIndex + 1) times nSpan / nCount, reckoned in single precision as the
// program always has; nBase for a count of 0 or less.
int OpenProgressPosition(int nBase, int nSpan, int nIndex, int nCount);

// The options of a site's template pack and of its user pack
// (QFolderPack.h): the template's compiled script caches are rebuilt, not
// kept; a user folder is kept as it is.
unsigned TemplatePackOptions();
unsigned UserPackOptions();

}  // namespace zelk
