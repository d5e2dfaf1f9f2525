/*
 * Keeps a second run out of the folders this run writes into by holding an exclusive, non-blocking
 * flock on a lock file in each folder. take() first refuses a program-data folder that resolves to
 * the root of the file system. It then gathers the program-data folder and each output's folder
 * into a FolderList, which opens one descriptor per lock file, then locks every folder at once and
 * throws if any is held. FolderList's destructor closes whatever it still owns, so any throw drops
 * the locks already taken. On success release() hands the descriptors to the RunFolderLock, which
 * closes them when it is destroyed.
 */
#include "network/RunFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "network/ResolvedPath.h"
#include "sim/cException.h"

const char* const RUN_FOLDER_LOCK_FILE = ".Velmora.lock";

std::string prog_data_folder(const std::string& progDataDir)
{
    // For "out/run/log.txt" the last '/' is at index 7, giving "out/run/"; a name with no '/', the
    // empty one included, gives "./".
    const size_t slash = progDataDir.rfind('/');
    return slash == std::string::npos ? std::string("./") : progDataDir.substr(0, slash + 1);
}

namespace {

// One folder to take, opened once however many settings lead into it: a
// second lock on the same file from this process would refuse the first.
struct Folder {
    std::string path;
    std::vector<std::string> settings;
    int fd;
    // Device and inode identify the lock file itself, so two spellings of one folder ("./" and
    // "progData/..") are recognised as one folder.
    dev_t device;
    ino_t inode;
};

class FolderList {
  public:
    ~FolderList()
    {
        for (const Folder& f : folders_)
            ::close(f.fd);
    }

    // False, with the message in `why`, when the folder cannot be made or
    // its lock file not opened.
    bool add(const std::string& folder, const std::string& setting, std::string& why)
    {
        std::error_code ec;
        // With an error_code this does not throw, and a folder that already exists is no error.
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            why = "---> Couldn't create the program-data folder \"" + folder + "\": " + ec.message() +
                  ". Please check the file \"omnetpp.ini\"";
            return false;
        }
        const std::string path = folder + RUN_FOLDER_LOCK_FILE;
        // O_CREAT lets the first run make the lock file. O_CLOEXEC keeps a child process from
        // inheriting the descriptor and holding the lock after this run closes it.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            why = "---> Couldn't open file \"" + path + "\": " + std::strerror(errno);
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        // Merging here means the lock is taken once, and a refusal can still name every setting
        // that leads into the folder.
        for (Folder& f : folders_)
            if (f.device == st.st_dev && f.inode == st.st_ino) {
                ::close(fd);
                f.settings.push_back(setting);
                return true;
            }
        folders_.push_back(Folder{folder, {setting}, fd, st.st_dev, st.st_ino});
        return true;
    }

    // Locks every folder; returns the ones another run holds.
    std::vector<const Folder*> lock()
    {
        std::vector<const Folder*> held;
        for (const Folder& f : folders_)
            if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) {
                if (errno != EWOULDBLOCK)
                    throwError("---> Couldn't lock file \"%s%s\": %s", f.path.c_str(), RUN_FOLDER_LOCK_FILE,
                               std::strerror(errno));
                // These pointers into folders_ stay valid only until release() clears the list.
                held.push_back(&f);
            }
        return held;
    }

    // Emptying the list means its destructor closes nothing, so each descriptor ends up with
    // exactly one owner.
    std::vector<int> release()
    {
        std::vector<int> fds;
        for (const Folder& f : folders_)
            fds.push_back(f.fd);
        folders_.clear();
        return fds;
    }

  private:
    std::vector<Folder> folders_;
};

bool is_other_than_plain_file(const std::string& path)
{
    std::error_code ec;
    // A failed status reads as not existing, so a missing output counts as plain and its folder is
    // taken.
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    return std::filesystem::exists(st) && !std::filesystem::is_regular_file(st);
}

[[noreturn]] void refuse_held_folders(const std::vector<const Folder*>& held)
{
    std::string folders, settings;
    bool progData = false;
    for (const Folder* f : held) {
        // For held folders "a/" and "b/" this builds "\"a/\", \"b/\"".
        folders += (folders.empty() ? "\"" : ", \"") + f->path + "\"";
        for (const std::string& s : f->settings) {
            settings += (settings.empty() ? "\"" : ", \"") + s + "\"";
            progData = progData || s == "progDataDir";
        }
    }
    // Several folders read "folders … are"; one folder reached through progDataDir reads
    // "program-data folder … is".
    const bool one = held.size() == 1;
    throwError("---> The %s %s %s in use by another run. Please give each run a folder of its own (%s) or wait for the "
               "other run to end. Please check the file \"omnetpp.ini\"",
               !one       ? "folders"
               : progData ? "program-data folder"
                          : "folder",
               folders.c_str(), one ? "is" : "are", settings.c_str());
}

} // namespace

std::unique_ptr<RunFolderLock> RunFolderLock::take(const std::string& progDataDir, const std::vector<Output>& outputs)
{
    // For progDataDir "/x" the folder is "/", so the run is refused before any folder is made.
    if (resolved_path(prog_data_folder(progDataDir)) == "/")
        throwError("---> progDataDir = \"%s\" puts the run's files at the root of the file system, where the run would "
                   "make a folder for each kind of output. Please give the run a folder of its own (\"progData/\", "
                   "say). Please check the file \"omnetpp.ini\"",
                   progDataDir.c_str());
    FolderList folders;
    std::string why;
    if (!folders.add(prog_data_folder(progDataDir), "progDataDir", why))
        throwError("%s", why.c_str());
    // A false return from add() is ignored here, leaving that output's folder untaken; only the
    // program-data folder is required.
    for (const Output& out : outputs)
        if (!is_other_than_plain_file(out.path))
            folders.add(prog_data_folder(out.path), out.setting, why);
    const std::vector<const Folder*> held = folders.lock();
    if (!held.empty())
        refuse_held_folders(held);
    return std::unique_ptr<RunFolderLock>(new RunFolderLock(folders.release()));
}

// Closing the descriptors drops the run's locks.
RunFolderLock::~RunFolderLock()
{
    for (int fd : fds_)
        ::close(fd);
}
