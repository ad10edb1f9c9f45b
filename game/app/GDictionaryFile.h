#pragma once

class CDictionary;
class CStringW;
class CVirtualFileSystem;

// Reads the dictionary file `path` from `files` into `dictionary`. A
// missing, empty or cut-short file is logged with one warning and used as
// far as it reads (the texts it lacks show their keys). False when no text
// was read.
bool loadDictionaryFile(CVirtualFileSystem& files, CDictionary& dictionary, const CStringW& path);
