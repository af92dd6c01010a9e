#pragma once

// The hidden files and folders a save makes beside the file it writes:
// ".<name>.<tag>-<pid>-XXXXXX", name the saved file's, tag what the
// temporary is for ("save" a new file, "wrap" a new folder, "old" the old
// version moved aside, "copy" a copy in the making), pid the process that
// made it. A temporary's maker also holds a lock (flock) on it while it
// writes there.
//
// A save that is killed half way leaves its temporary behind. The next
// successful save of the same name removes the ones whose maker is gone:
// its process has ended and nobody holds the lock. Temporaries of a process
// still running, of this process, or of any other name are never touched.

#include <string>
#include <string_view>

namespace kit {

class SaveTemporaries {
public:
    // A new empty file beside target, mode 0600, opened for writing and
    // locked; -1 (errno set) when it cannot be made. path receives its name.
    static int makeFile(const std::string& target, std::string_view tag, std::string& path);
    // A new empty folder beside target, mode 0700, locked through the
    // descriptor answered (close it once the folder is no longer written);
    // -1 (errno set) when it cannot be made.
    static int makeFolder(const std::string& target, std::string_view tag, std::string& path);
    // A free name beside target for something to be renamed or copied to.
    static bool reserveName(const std::string& target, std::string_view tag, std::string& path);

    // Removes what saves of target's name left whose makers are gone. An old
    // version moved aside stays while nothing is at target: it may be the
    // only whole one.
    static void removeStale(const std::string& target);

    // Whether name is one of the temporaries of a file named file, and the
    // process id in it.
    static bool isTemporaryOf(std::string_view name, std::string_view file, long* pid = nullptr);
};

} // namespace kit
