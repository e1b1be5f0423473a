#!/usr/bin/env python3
"""Runs tools/check-layers --methods (or --names) on small trees written for
each case.

  CheckLayersTest.py CHECKER CASE

Each case is a tree of files under src/, the exit status the checker must give
and the lines its output must hold (or must not).
"""
import os
import subprocess
import sys
import tempfile

PATHS_H = (
    "class Paths {\npublic:\n    Paths();\n    ~Paths();\n    bool load();\n"
    "    bool operator==(const Paths&) const;\n};\n"
)

CASES = {
    # A method whose body lies in another library than its class.
    "MethodInAnotherFolder": {
        "files": {
            "src/xml/Paths.h": PATHS_H,
            "src/xml/Paths.cpp": '#include "xml/Paths.h"\n\nPaths::Paths() { }\n',
            "src/loader/PathsLoad.cpp": '#include "xml/Paths.h"\n\nbool Paths::load()\n{\n    return true;\n}\n',
        },
        "status": 1,
        "holds": ["src/loader/PathsLoad.cpp:3: Paths::load is defined in loader, its class in xml (src/xml/Paths.h)"],
        "lacks": ["Paths.cpp"],
    },
    # Constructors, destructors, operators, namespaces, nested classes and
    # templates, each in its own folder.
    "EveryKindAtHome": {
        "files": {
            "src/xml/Paths.h": PATHS_H,
            "src/xml/Paths.cpp": (
                '#include "xml/Paths.h"\n\nPaths::Paths() = default;\n\nPaths::~Paths()\n{\n}\n\n'
                "bool Paths::load() { return true; }\n\nbool Paths::operator==(const Paths&) const { return true; }\n"
            ),
            "src/kv/Box.h": (
                "namespace kv {\n\ntemplate <typename T> class Box {\npublic:\n    void put(T value);\n"
                "    struct Slot {\n        void clear();\n    };\n};\n\n"
                "template <typename T> void Box<T>::put(T)\n{\n}\n\n} // namespace kv\n"
            ),
            "src/kv/Box.cpp": '#include "kv/Box.h"\n\nvoid kv::Box<int>::Slot::clear()\n{\n}\n',
        },
        "status": 0,
        "holds": [],
        "lacks": ["src/"],
    },
    # The same kinds, each defined in another library.
    "EveryKindAway": {
        "files": {
            "src/xml/Paths.h": PATHS_H,
            "src/kv/Box.h": (
                "namespace kv {\n\ntemplate <typename T> class Box {\npublic:\n    void put(T value);\n"
                "    struct Slot {\n        void clear();\n    };\n};\n\n} // namespace kv\n\n"
                "namespace kv::inner {\n\nclass Thing {\n    void run();\n};\n\n} // namespace kv::inner\n"
            ),
            "src/ui/Away.cpp": (
                '#include "kv/Box.h"\n#include "xml/Paths.h"\n\n'
                "Paths::Paths()\n    : m_ready(true)\n{\n}\n\n"
                "Paths::~Paths() = default;\n\n"
                "bool Paths::operator==(const Paths&) const noexcept\n{\n    return true;\n}\n\n"
                "namespace kv {\n\ntemplate <typename T> void Box<T>::put(T)\n{\n}\n\n} // namespace kv\n\n"
                "void kv::Box<int>::Slot::clear()\n{\n}\n\n"
                "namespace kv {\n    namespace inner {\n        void Thing::run() { }\n    }\n}\n"
            ),
        },
        "status": 1,
        "holds": [
            "src/ui/Away.cpp:4: Paths::Paths is defined in ui, its class in xml (src/xml/Paths.h)",
            "src/ui/Away.cpp:9: Paths::~Paths is defined in ui, its class in xml (src/xml/Paths.h)",
            "src/ui/Away.cpp:11: Paths::operator== is defined in ui, its class in xml (src/xml/Paths.h)",
            "src/ui/Away.cpp:18: Box::put is defined in ui, its class in kv (src/kv/Box.h)",
            "src/ui/Away.cpp:24: Box::Slot::clear is defined in ui, its class in kv (src/kv/Box.h)",
            "src/ui/Away.cpp:30: Thing::run is defined in ui, its class in kv (src/kv/Box.h)",
        ],
        "lacks": [],
    },
    # A class that a .cpp declares for itself is that file's, whatever a
    # header of another library calls a class.
    "ClassOfItsOwnFile": {
        "files": {
            "src/xml/Paths.h": PATHS_H,
            "src/ui/Helper.cpp": (
                "namespace {\n\nclass Paths {\npublic:\n    bool load();\n};\n\n} // namespace\n\n"
                "bool Paths::load()\n{\n    return false;\n}\n"
            ),
        },
        "status": 0,
        "holds": [],
        "lacks": ["src/"],
    },
    # Comments, texts, calls and initialisers are no definitions.
    "CallsAreNoDefinitions": {
        "files": {
            "src/xml/Paths.h": PATHS_H,
            "src/ui/Use.cpp": (
                '#include "xml/Paths.h"\n\n// Paths::load() { }\n/*\nPaths::load() { }\n*/\n'
                'const char* c_text = "\\\nPaths::load() { }";\nstatic bool s_loaded = Paths::load();\n\n'
                "void use(Paths& paths)\n{\n    paths.load();\n    Paths::load();\n}\n"
            ),
        },
        "status": 0,
        "holds": [],
        "lacks": ["src/"],
    },
    # One name for classes of two libraries: said once, whatever the number
    # of its methods.
    "NameInTwoFolders": {
        "files": {
            "src/xml/Entry.h": "struct Entry {\n    void read();\n    void write();\n};\n",
            "src/xml/Entry.cpp": '#include "xml/Entry.h"\n\nvoid Entry::read() { }\n\nvoid Entry::write() { }\n',
            "src/ui/Entry.h": "class Entry final : public Base {\n    void show();\n};\n",
            "src/ui/Entry.cpp": '#include "ui/Entry.h"\n\nvoid Entry::show() { }\n',
        },
        "status": 1,
        "holds": [
            "class Entry is declared in ui (src/ui/Entry.h) and xml (src/xml/Entry.h): rename one or move it, so "
            "that its methods' library is known"
        ],
        "lacks": [],
        "once": "class Entry",
    },
    # A class nested in another one does not make its name ambiguous.
    "NestedNameIsTheOuterOnes": {
        "files": {
            "src/event/Event.h": "class Event {\npublic:\n    void post();\n};\n",
            "src/event/Event.cpp": '#include "event/Event.h"\n\nvoid Event::post() { }\n',
            "src/ui/Reply.h": (
                "class Reply {\npublic:\n    struct Event {\n        int id;\n    };\n"
                "    void send(const Event&);\n};\n"
            ),
            "src/ui/Reply.cpp": '#include "ui/Reply.h"\n\nvoid Reply::send(const Event&) { }\n',
        },
        "status": 0,
        "holds": [],
        "lacks": ["src/", "Event"],
    },
    # A lower library's header that names a class of a higher one ahead.
    "NameOfAHigherLibrary": {
        "mode": "--names",
        "files": {
            "src/ui/Model.h": "class Model {\npublic:\n    int id;\n};\n",
            "src/event/SnapshotEvent.h": (
                "// class Model;\nclass Model;\n\nclass SnapshotEvent {\n    Model* m_model;\n};\n"
            ),
        },
        "status": 1,
        "holds": ["src/event/SnapshotEvent.h:2: event names Model ahead, a class of ui (src/ui/Model.h)"],
        "lacks": [],
        "once": "names Model",
    },
    # Names of the library itself or below, a name a lower library declares
    # too, friends, enumerations, nested names and names nobody declares.
    "NamesOfItsOwnOrBelow": {
        "mode": "--names",
        "files": {
            "src/event/Event.h": "class Event {\n};\n",
            "src/ui/Event.h": "namespace ui {\nclass Event {\n};\n}\n",
            "src/ui/Panel.h": "class Panel {\n};\n",
            "src/ui/Mode.h": "class Mode {\n};\n",
            "src/ui/Slot.h": "struct Slot {\n};\n",
            "src/core/App.h": (
                "class Event;\nclass AppStartup;\nenum class Mode;\n\nclass App {\n    friend class Panel;\n"
                "    struct Slot;\n};\n"
            ),
            "src/core/AppStartup.h": "class AppStartup {\n};\n",
        },
        "status": 0,
        "holds": [],
        "lacks": ["src/"],
    },
}


def main():
    checker, name = sys.argv[1], sys.argv[2]
    case = CASES[name]
    with tempfile.TemporaryDirectory() as top:
        for rel, text in case["files"].items():
            path = os.path.join(top, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        mode = case.get("mode", "--methods")
        run = subprocess.run([sys.executable, checker, mode, top], capture_output=True, text=True, timeout=60)
    output = run.stdout
    failures = []
    if run.returncode != case["status"]:
        failures.append(f"exit status {run.returncode}, wanted {case['status']}")
    lines = output.splitlines()
    failures += [f"no line {wanted!r}" for wanted in case["holds"] if wanted not in lines]
    failures += [f"a line with {unwanted!r}" for unwanted in case["lacks"] if unwanted in output]
    if "once" in case and sum(case["once"] in line for line in lines) != 1:
        failures.append(f"{case['once']!r} not said exactly once")
    if failures:
        print(f"{name}: " + "; ".join(failures))
        print("output:\n" + output + run.stderr)
        return 1
    print(f"{name}: as wanted")
    return 0


if __name__ == "__main__":
    sys.exit(main())
