#include "loader/XmlFileLoader.h"

#include "base/Logger.h"
#include "loader/XmlLoadTargets.h"
#include "loader/XmlPageFileReaders.h"
#include "loader/XmlPanelParser.h"
#include "loader/XmlSetupScreen.h"
#include "resources/PageFileList.h"

#include <algorithm>
#include <set>
#include <utility>

bool XmlFileLoader::loadPage(const GfString& directory, GfFixed scaleW, GfFixed scaleH, int offsetX, int offsetY)
{
    PanelModelFactory* factory = targets()->pageFactory();
    XmlPanelParser reader(scaleW, scaleH, offsetX, offsetY, factory);
    const bool scaled = scaleW != c_FixedOne || scaleH != c_FixedOne;
    GfFixed nlW = c_FixedOne;
    GfFixed nlH = c_FixedOne;
    PageFileList* pages = PageFileList::getInstance();
    // A file the list names again is read once: it would only make the same
    // page again, and a project that repeats one entry thousands of times
    // held the first page back for seconds.
    std::set<GfString> read;
    std::size_t repeated = 0;
    // The reader's settings for the file of entry i, or false for a file
    // already read.
    auto plan = [&](std::size_t i, XmlPageFileReaders::Job& job) {
        const GfString& file = pages->getPageFile(i);
        if (!read.insert(file).second) {
            ++repeated;
            return false;
        }
        job = { directory + file, scaleW, scaleH, 0 };
        if (scaled && isNonLinearPage(file)) {
            if (nlW == c_FixedOne || nlH == c_FixedOne) {
                const XmlSetupScreen screen = XmlSetupScreen::of(*settings());
                if (nlW == c_FixedOne)
                    nlW = nonLinearScale(screen.width, screen.referenceWidth);
                if (nlH == c_FixedOne)
                    nlH = nonLinearScale(screen.height, screen.referenceHeight);
            }
            job = { directory + file, nlW, nlH, 1 };
        }
        return true;
    };
    auto announce = [&](const XmlPageFileReaders::Job& job) {
        if (job.centerPopups)
            Logger::Instance()->Log(LogCat::Xml, LogLevel::Info,
                "XmlFileLoader::loadPage Non-Linear scaling for page <%s>: width[%ld], height[%ld]",
                job.path.c_str() + directory.size(), static_cast<long>(job.xScale), static_cast<long>(job.yScale));
    };
    auto readHere = [&](const XmlPageFileReaders::Job& job) {
        reader.m_xScale = job.xScale;
        reader.m_yScale = job.yScale;
        reader.m_centerPopups = job.centerPopups;
        loadFile(job.path, reader);
        reader.m_xScale = scaleW;
        reader.m_yScale = scaleH;
        reader.m_centerPopups = 0;
    };

    // The files of the list as it stands are read by helpers ahead of this
    // thread, and handed to the factory and the log here, in list order.
    const std::size_t listed = pages->count();
    std::vector<XmlPageFileReaders::Job> jobs;
    for (std::size_t i = 0; i < listed; ++i) {
        XmlPageFileReaders::Job job;
        if (plan(i, job))
            jobs.push_back(std::move(job));
    }
    {
        // No more helpers than files after the first.
        const std::size_t others = jobs.empty() ? 0 : jobs.size() - 1;
        const int helpers = static_cast<int>(std::min<std::size_t>(pageReaders() - 1, others));
        XmlPageFileReaders readers(std::move(jobs), helpers, offsetX, offsetY, factory != nullptr);
        for (std::size_t j = 0; j < readers.jobs().size(); ++j) {
            const XmlPageFileReaders::Job& job = readers.jobs()[j];
            announce(job);
            if (std::optional<XmlPageFileRecording::Take> take = readers.take(j)) {
                XmlPageFileRecording::replay(*take, factory);
                m_tagCounter += take->tags;
                readers.giveBack(std::move(*take));
            } else {
                readHere(job);
            }
        }
    }
    // The size is asked afresh at every step.
    for (std::size_t i = listed; i < pages->count(); ++i) {
        XmlPageFileReaders::Job job;
        if (plan(i, job)) {
            announce(job);
            readHere(job);
        }
    }
    if (repeated)
        Logger::Instance()->Log(LogCat::Xml, LogLevel::Warn,
            "XmlFileLoader::loadPage %zu page entries name a file already read; each file is "
            "read once",
            repeated);
    return true;
}
