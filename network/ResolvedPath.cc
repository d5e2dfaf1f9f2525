#include "network/ResolvedPath.h"

#include <deque>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int MAX_LINKS = 40;

// Puts the parts of `path` after its root ahead of those still to walk.
void walk_next(std::deque<fs::path>& parts, const fs::path& path)
{
    const fs::path relative = path.relative_path();
    parts.insert(parts.begin(), relative.begin(), relative.end());
}

} // namespace

std::string resolved_path(const std::string& name)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(name, ec);
    if (ec)
        absolute = name;
    std::deque<fs::path> parts;
    walk_next(parts, absolute);
    fs::path walked = absolute.root_path();
    int links = 0;
    while (!parts.empty()) {
        const fs::path part = std::move(parts.front());
        parts.pop_front();
        if (part.empty() || part == ".")
            continue;
        // What is walked so far holds no link, so its parent is the folder above.
        if (part == "..") {
            walked = walked.parent_path();
            continue;
        }
        fs::path next = walked / part;
        if (links < MAX_LINKS && fs::is_symlink(fs::symlink_status(next, ec))) {
            const fs::path target = fs::read_symlink(next, ec);
            if (!ec) {
                ++links;
                walk_next(parts, target);
                if (target.is_absolute())
                    walked = target.root_path();
                continue;
            }
        }
        walked = std::move(next);
    }
    return walked.string();
}
