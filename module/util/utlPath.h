#pragma once
// The rules by which file names and paths are taken apart and built.
//
// Paths use the backslash as separator, a colon marks a drive, ".\" is the current directory and
// ".." the parent. Operations that build a path write into buffer, of size characters with the
// terminator, at most size - 1 characters, always terminated; an empty source gives "" unless
// said otherwise. Where noted, buffer may be the same as the source.
//
// An extension is the text after the last point of the file name part, where only the last five
// characters of a file name part (counted with its leading backslash) are searched: so an
// extension has 1 to 4 characters.

// The last backslash of s, or null.
const char16_t* utlLastSeparator(const char16_t* s);
char16_t* utlLastSeparator(char16_t* s);
// Just after the last backslash of s, or s itself when it has none (null for null).
const char16_t* utlFileNamePart(const char16_t* s);
char16_t* utlFileNamePart(char16_t* s);
// The point that starts the extension of s, or null.
const char16_t* utlFindExtension(const char16_t* s);
char16_t* utlFindExtension(char16_t* s);

// s up to its last backslash (excluded); ".\" when it has none. buffer may be path.
char16_t* utlDirectoryOf(char16_t* buffer, const char16_t* path, int size);
// The part after the last backslash, or all of path.
char16_t* utlFileNameOf(char16_t* buffer, const char16_t* path, int size);
// The extension without its point; "" when there is none.
char16_t* utlExtensionOf(char16_t* buffer, const char16_t* path, int size);
// path without its extension and point. buffer may be path.
char16_t* utlWithoutExtension(char16_t* buffer, const char16_t* path, int size);
// The file name part without its extension.
char16_t* utlBaseNameOf(char16_t* buffer, const char16_t* path, int size);

// directory, a backslash unless directory is empty, ends with one or name begins with one, then
// name; just the directory when name is empty. buffer may be directory.
char16_t* utlJoinPath(char16_t* buffer, const char16_t* name, const char16_t* directory, int size);
// base (or ""), ".", extension. buffer may be base.
char16_t* utlJoinWithPoint(char16_t* buffer, const char16_t* base, const char16_t* extension, int size);
// In place: a backslash when buffer is neither empty nor ends with one, then part; nothing when
// buffer is full.
void utlAppendPathPart(char16_t* buffer, const char16_t* part, int size);
// In place: "." unless the extension holds its own point (as found by utlFindExtension), then the
// extension; nothing when buffer is full or extension is empty.
void utlAppendExtension(char16_t* buffer, const char16_t* extension, int size);
// s without prefix when s begins with it exactly (case-sensitive), else all of s. buffer may be s.
char16_t* utlStripPrefix(char16_t* buffer, const char16_t* s, const char16_t* prefix, int size);
// In place: \ / : * ? " < > | become "_", except a one-letter drive prefix ("C:") at the start.
char16_t* utlMakeValidFileName(char16_t* s);

// Resolves name against the base directory (".\" when base is empty): a bare name is appended to
// the base; with the current directory as base, or a name holding a colon, the name is used as it
// is; otherwise its leading ".." components climb out of the base, "." components are skipped,
// and the rest is appended. "" for an empty name. buffer may be base, not name.
char16_t* utlMakePath(char16_t* buffer, const char16_t* base, const char16_t* name, int size);
// utlMakePath, then the default extension (when given) if the result has none. "" for an empty name.
char16_t* utlMakeFileName(char16_t* buffer, const char16_t* base, const char16_t* name,
                          const char16_t* defaultExtension, int size);
// name, then the default extension (when given) if name has none. buffer may be name.
char16_t* utlMakeNameWithExtension(char16_t* buffer, const char16_t* name, const char16_t* defaultExtension,
                                   int size);
// name without its extension, then the new extension when one is given. buffer may be name.
char16_t* utlReplaceExtension(char16_t* buffer, const char16_t* name, const char16_t* newExtension, int size);
// The file name part of path preceded by its last levels directory names (all of path when it has
// fewer). buffer may be path.
char16_t* utlPathTail(char16_t* buffer, const char16_t* path, int levels, int size);

// 1 when the extension of path equals extension without regard to case (a leading point of the
// given extension is ignored); 0 when path has none.
int utlHasExtension(const char16_t* path, const char16_t* extension);
// 1 when the extension of path equals one of the count extensions (const char16_t*) that follow;
// 0 when path has none or count < 1.
int utlHasOneOfExtensions(const char16_t* path, int count, ...);
