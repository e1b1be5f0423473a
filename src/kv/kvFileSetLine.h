// Setting one line of a configuration file by its key.
#pragma once

// Makes line the only line of the file that contains key: lines with key
// that differ from line are replaced by it, repeats of it are dropped, empty
// lines are dropped, other lines stay; when no line holds key, line is
// appended; a missing file is created holding line alone. When the file
// already holds nothing but line for key it is left untouched. 1 on success,
// 0 when the file cannot be rewritten. path is a system path.
int kvFileSetLine(const char* path, const char* key, const char* line);
