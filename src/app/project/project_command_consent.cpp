/*
 * Decides whether the commands read with a project become active, and keeps the answer in the
 * settings as the file's path with a digest of its content. The project is stamped when it is
 * opened; after reading, the same descriptor must still be open so that stamp and content can be
 * checked through it. A stored digest that matches activates the commands without a question.
 * Saving a project with active commands stores the new digest.
 */
#include "app/project/project_command_consent.h"

#include "app/client/brelix.h"
#include "base/datafile/file_handles.h"
#include "platform/file_digest.h"
#include "platform/messages.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"

#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char kSection[] = "ProjectCommands";
constexpr const char kAllowCommands[] =
    "Das Projekt enthält Befehle, die bei Ereignissen ausgeführt werden. Befehle zulassen?";

// The value name of a project file: its full path, links resolved.
std::string PathKey(const std::string &file) {
  // A file reached through a link gets the same key as by its real path. If the links cannot be
  // resolved, the plain absolute path is used.
  std::error_code ec;
  std::filesystem::path full = std::filesystem::weakly_canonical(file, ec);
  if (ec)
    full = std::filesystem::absolute(file, ec);
  return full.string();
}

bool WasAllowed(Brelix &client, const std::string &key, const std::string &digest) {
  std::unique_ptr<SettingsKey> section(OpenSettingsKey(&client, kSection));
  // An empty digest must not get as far as the comparison, where it would equal the empty default.
  if (!section || digest.empty())
    return false;
  char stored[80];
  return section->ReadString(key.c_str(), stored, sizeof stored, "") && digest == stored;
}

void Remember(Brelix &client, const std::string &key, const std::string &digest) {
  if (digest.empty())
    return;
  if (std::unique_ptr<SettingsKey> section{OpenSettingsKey(&client, kSection)})
    section->WriteString(key.c_str(), digest.c_str());
}

// The digest of the file now under the name; empty when it is no regular file or unreadable.
std::string DigestOfFile(const std::string &file) {
  int fd = -1;
  // A non-zero result means that the file could not be opened.
  if (OpenHandle(file.c_str(), false, fd))
    return {};
  std::string digest = platform::HandleSha256(fd);
  ::close(fd);
  return digest;
}

int64_t Nanoseconds(const timespec &t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

} // namespace

ProjectReadStamp StampOpenedProject(int fd) {
  ProjectReadStamp stamp;
  struct stat st {};
  // Without a regular file behind fd the stamp keeps fd = -1, and no digest is taken from it
  // later. Descriptor 0 counts as none.
  if (fd <= 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    return stamp;
  stamp.fd = fd;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.modified = Nanoseconds(st.st_mtim);
  return stamp;
}

std::string DigestOfReadProject(const ProjectReadStamp &stamp) {
  // The descriptor is examined again: a file that grew from 100 to 120 bytes since the first stamp
  // yields no digest.
  const ProjectReadStamp now = StampOpenedProject(stamp.fd);
  // Not the change time: a rename over the name moves it without touching the content.
  if (now.fd < 0 || now.device != stamp.device || now.inode != stamp.inode ||
      now.size != stamp.size || now.modified != stamp.modified)
    return {};
  return platform::HandleSha256(stamp.fd);
}

void ConsentToProjectCommands(Brelix &client, const std::string &file,
                              const ProjectReadStamp &read, bool ask) {
  UserToolList &list = client.toolButtons.list;
  // Without inactive entries there is nothing to decide, and no change is posted.
  if (list.Empty() || !list.HasInactive())
    return;
  const std::string key = PathKey(file);
  const std::string digest = DigestOfReadProject(read);
  if (WasAllowed(client, key, digest)) {
    list.SetAllInactive(false);
  } else if (ask &&
             client.AskUser(kAllowCommands, "Projekt öffnen",
                            platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES) {
    list.SetAllInactive(false);
    // With an empty digest the "Ja" holds for this opening but is not stored, so the question
    // comes again next time.
    Remember(client, key, digest);
  }
  // Posted after a refusal too, since the list read with the project is new either way.
  client.PostToolButtonsChanged();
}

void RememberProjectCommands(Brelix &client, const std::string &file) {
  const UserToolList &list = client.toolButtons.list;
  // Saving changes the content and so its digest; without this the next opening would ask again.
  // One inactive entry is enough to store nothing.
  if (!list.Empty() && !list.HasInactive())
    Remember(client, PathKey(file), DigestOfFile(file));
}
