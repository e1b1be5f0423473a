#pragma once

// One row of a tag table: the {name, id} vocabulary of a file kind. A table
// ends with a row whose name is empty and whose id is 0; several rows may
// share one id (aliases), and the first row that matches wins.
struct XmlTag {
    const char* name;
    int id;
};
