// One subpage set of the project: the ordered subpages that a subpage viewer
// shows. It keeps the project's order and the current order, which the user
// changes by dragging a subpage to another place and the master by showing
// and hiding subpages; and for each entry whether it is on screen, whether
// the running placement pass handled it and whether it is drawn on top.
//
// A changed order survives a restart in the reorder file "reorder-<id>.xml"
// of the project directory: the project's page ids under "original", the
// current ones under "reordered". A file that no longer matches the
// project's set is deleted and the project's order is used.
//
// Every operation takes the set's recursive mutex for its whole duration,
// so the loading thread, "GraphicDraw" (paintSubpages), "EventLoop" (touch
// routing) and "SubpageLayoutThread" may use one set at once. Subpage views
// are told of visibility changes with the mutex held; nothing else is
// called out under it.
#pragma once

#include "base/GfString.h"
#include "kv/KvLockPtr.h"

#include <cstdint>
#include <vector>

class GfPainter;
class Subpage;
class SubpageView;
struct SubpageGroupRecord;

struct SubpageGroupEntry {
    uint32_t pageId = 0;
    Subpage* subpage = nullptr;
    bool offScreen = true;
    bool processed = true;
    bool paintLast = false;
};

class SubpageGroup {
public:
    // The tags of the set's entries, in the project file and the reorder file.
    enum Tag : int { SubPageSets = 1, SubPageSetEntry = 2, Name = 3, PageId = 4 };

    SubpageGroup(uint32_t id, const GfString& name);
    explicit SubpageGroup(const SubpageGroupRecord& record);
    virtual ~SubpageGroup();
    SubpageGroup(const SubpageGroup&) = delete;
    SubpageGroup& operator=(const SubpageGroup&) = delete;

    // A child tag of the set's entry in the project file.
    virtual bool setParameter(int tagId, const char* text, bool setupPages);
    bool addSubpage(uint32_t pageId);
    // Binds the entries to the panel's subpages (their views made when
    // missing), then applies the reorder file.
    void update();

    uint32_t getId() const { return m_id; }
    const GfString& getName() const { return m_name; }
    GfString getReorderPath() const;

    uint32_t getSubpageCount() const;
    // wrap: the index is brought into range; null only for an empty order.
    Subpage* getSubpage(int32_t index, bool wrap) const;
    SubpageView* getSubpageView(int32_t index, bool wrap) const;
    // The count when no entry has that view.
    uint32_t findIndex(const SubpageView* view) const;
    bool isSubpageInGroup(const GfString& name, int32_t* index, bool* onScreen) const;
    uint32_t getOnScreenCount() const;
    int32_t getFirstOnScreen() const;
    int32_t getNextOnScreen(int32_t index) const;
    bool setOnScreen(int32_t index, bool onScreen, bool wrap, bool mediaAllowed);
    bool setAllOffScreen();
    void setAllUnprocessed();
    void setAllUnprocessedOffScreen();
    void setPaintLast(int32_t index, bool wrap);
    void paintSubpages(GfPainter& painter) const;
    // The dragged subpage's picture, for every entry that holds it.
    void createImage(int32_t index, bool wrap);
    void clearImage(int32_t index, bool wrap);
    void createSubpageList(GfString& list, bool onScreen, bool offScreen) const;
    bool addToGroup(const GfString& name, int32_t index);
    bool removeFromGroup(const GfString& name);
    void removeAllSubpages();
    void reorder(int32_t from, int32_t to);
    void resetOrder();
    void saveReorderFile();
    void loadReorderFile();

    // Copies under the mutex (tests, reports).
    std::vector<SubpageGroupEntry> currentOrder() const;
    std::vector<uint32_t> currentIds() const;

private:
    class Lock;
    int32_t wrapIndex(int32_t index) const;
    SubpageGroupEntry* entryOf(const Subpage* subpage);
    // Reads the file's two lists; false when it cannot be opened.
    bool readReorderFile(std::vector<uint32_t>& original, std::vector<uint32_t>& reordered) const;

    KvMutexPtr m_mutex;
    std::vector<SubpageGroupEntry> m_current;
    std::vector<SubpageGroupEntry> m_project;
    GfString m_name;
    GfString m_reorderPath;
    uint32_t m_id;
    bool m_projectTaken = false;
};
