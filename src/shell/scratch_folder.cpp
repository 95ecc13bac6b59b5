#include "scratch_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace shell {

namespace {

// The desktop's runtime folder is held in memory and goes with the session,
// so nothing of the browser's reaches the disk even if the program does not
// end cleanly; without one, the temporary folder serves.
QString scratchTemplate()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString parent = runtime.isEmpty() ? QDir::tempPath() : runtime;
    return parent + QStringLiteral("/sorvantel-XXXXXX");
}

// The folders that exist now, as the file system names them. The stops that
// need them are the whole process's, so the list is too. Plain C++, so that
// an exit handler may use it after Qt has begun to go.
std::vector<std::string> &liveFolders()
{
    static std::vector<std::string> folders;
    return folders;
}

void removeLiveFolders()
{
    for (const std::string &folder : liveFolders()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    liveFolders().clear();
}

void removeLiveFoldersAtExit()
{
    // Registered once the list is made, so that exit() runs it before the
    // list itself goes.
    [[maybe_unused]] static const bool registered = (liveFolders(), std::atexit(removeLiveFolders) == 0);
}

} // namespace

ScratchFolder::ScratchFolder()
    : folder_(scratchTemplate())
{
    if (!folder_.isValid())
        return;
    removeLiveFoldersAtExit();
    liveFolders().push_back(QFile::encodeName(folder_.path()).toStdString());
}

ScratchFolder::~ScratchFolder()
{
    if (!folder_.isValid())
        return;
    std::erase(liveFolders(), QFile::encodeName(folder_.path()).toStdString());
    // The folder itself goes with folder_.
}

void ScratchFolder::removeAllNow()
{
    removeLiveFolders();
}

} // namespace shell
