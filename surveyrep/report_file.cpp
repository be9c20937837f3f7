// The report file: written beside its path and renamed over it once whole.
#include "surveyrep/report_file.h"

#include "surveyrep/survey_report.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

const char SURVEY_REPORT_PATH[] = "/var/log/sitesurvey.html";

namespace
{

constexpr size_t REPORT_FILE_BUFFER = 64 * 1024;
// Before the umask, as fopen creates files.
constexpr mode_t NEW_REPORT_MODE = 0666;
// Until it is written, nobody else opens the new file.
constexpr mode_t TEMPORARY_MODE = 0600;
constexpr mode_t PERMISSION_BITS = 07777;
constexpr size_t SUFFIX_LEN = 6;
constexpr int CREATE_ATTEMPTS = 100;

constexpr char SYMBOLIC_LINK[] = "is a symbolic link; not followed";
constexpr char NOT_REGULAR[] = "not a regular file";
constexpr char SUFFIX_LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";

int systemRename(int dirFd, const char *from, const char *to)
{
	return renameat(dirFd, from, dirFd, to);
}

void reportFileError(const char *path, const char *text)
{
	fprintf(stderr, "surveyrep: %s: %s\n", path, text);
}

// A failure with the system's text; where permission lacks, also what to do.
void reportFailure(const char *path, int error)
{
	fprintf(stderr, "surveyrep: %s: %s%s\n", path, strerror(error),
	        error == EACCES || error == EPERM
	                ? " (it needs write permission on its folder: run it as root)"
	                : "");
}

// The new file is ".NAME.xxxxxx" beside NAME: the prefix, then SUFFIX_LEN letters.
struct TemporaryName {
	char text[NAME_MAX + 1];
	size_t prefixLen;
};

bool makePrefix(const char *name, TemporaryName *temporary)
{
	const int len = snprintf(temporary->text, sizeof temporary->text, ".%s.", name);
	if (len < 0 || static_cast<size_t>(len) + SUFFIX_LEN >= sizeof temporary->text) {
		errno = ENAMETOOLONG;
		return false;
	}
	temporary->prefixLen = static_cast<size_t>(len);
	return true;
}

bool isTemporaryName(const char *entry, const TemporaryName &temporary)
{
	return strncmp(entry, temporary.text, temporary.prefixLen) == 0 &&
	       strlen(entry) == temporary.prefixLen + SUFFIX_LEN;
}

// Unlikely to meet another run's name; O_EXCL settles when it does.
void pickSuffix(TemporaryName *temporary)
{
	static uint32_t counter;
	uint32_t bits = static_cast<uint32_t>(time(nullptr)) ^
	                static_cast<uint32_t>(getpid()) << 16 ^ ++counter * 2654435761u;
	char *suffix = temporary->text + temporary->prefixLen;
	for (size_t i = 0; i < SUFFIX_LEN; i++) {
		suffix[i] = SUFFIX_LETTERS[bits % (sizeof SUFFIX_LETTERS - 1)];
		bits = bits / (sizeof SUFFIX_LETTERS - 1) ^ bits * 2246822519u;
	}
	suffix[SUFFIX_LEN] = '\0';
}

// The 64-bit forms of stat and readdir throughout: on a 32-bit build the plain ones fail with
// EOVERFLOW where the kernel gives 64-bit inode numbers or directory offsets (ext4 under a 64-bit
// kernel, as for qemu-arm).
bool sameFile(const struct stat64 &a, const struct stat64 &b)
{
	return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether name in the folder still is the file open on fd.
bool stillNamed(int dirFd, const char *name, int fd)
{
	struct stat64 named, opened;
	return fstatat64(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
	       fstat64(fd, &opened) == 0 && sameFile(named, opened);
}

// A run holds a lock on its new file from its creation to its rename: a file of ours that nobody
// locks was left by a run that was killed. Another user's files are theirs to remove: one that
// cannot lock them (no read permission) or runs on a file system without locks would take their
// running runs' files for leftovers.
void removeStaleTemporaries(int dirFd, const TemporaryName &prefix)
{
	const int listFd = dup(dirFd);
	DIR *dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
	if (!dir) {
		if (listFd >= 0)
			close(listFd);
		return;
	}
	while (const dirent64 *entry = readdir64(dir)) {
		struct stat64 st;
		if (!isTemporaryName(entry->d_name, prefix) ||
		    fstatat64(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
		    !S_ISREG(st.st_mode) || st.st_uid != geteuid())
			continue;
		const int fd = openat(dirFd, entry->d_name,
		                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
		if (fd < 0)
			continue;
		if (flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(dirFd, entry->d_name, fd))
			unlinkat(dirFd, entry->d_name, 0);
		close(fd);
	}
	closedir(dir);
}

// A new file of ours in the folder, locked; -1 with errno set when none could be made.
int createTemporary(int dirFd, TemporaryName *name)
{
	for (int attempt = 0; attempt < CREATE_ATTEMPTS; attempt++) {
		pickSuffix(name);
		const int fd =
		        openat(dirFd, name->text,
		               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, TEMPORARY_MODE);
		if (fd < 0) {
			if (errno == EEXIST)
				continue;
			return -1;
		}
		// Where the file system has no locks, no run takes this file for a stale one
		// either.
		const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
		if ((locked || errno != EWOULDBLOCK) && stillNamed(dirFd, name->text, fd))
			return fd;
		// Another run took it for a stale file between its creation and the lock.
		close(fd);
	}
	errno = EEXIST;
	return -1;
}

// The umask, which only the process's status ("Umask:\t0022") tells without changing it.
mode_t currentUmask()
{
	static constexpr char FIELD[] = "Umask:";
	FILE *status = fopen("/proc/self/status", "re");
	char line[128];
	bool found = false;
	mode_t mask = 0;
	while (status && !found && fgets(line, sizeof line, status)) {
		char *end = nullptr;
		if (strncmp(line, FIELD, sizeof FIELD - 1) == 0)
			mask = static_cast<mode_t>(strtoul(line + sizeof FIELD - 1, &end, 8));
		found = end && end != line + sizeof FIELD - 1;
	}
	if (status)
		fclose(status);
	if (!found) {
		mask = umask(0);
		umask(mask);
	}
	return mask;
}

// What stands at the report's path: null when it may be replaced, else why not. Sets *old when a
// report is there.
const char *checkOldReport(int dirFd, const char *name, struct stat64 *old, bool *exists)
{
	*exists = false;
	if (fstatat64(dirFd, name, old, AT_SYMLINK_NOFOLLOW) != 0)
		return errno == ENOENT ? nullptr : strerror(errno);
	if (S_ISLNK(old->st_mode))
		return SYMBOLIC_LINK;
	if (S_ISDIR(old->st_mode))
		return strerror(EISDIR);
	if (!S_ISREG(old->st_mode))
		return NOT_REGULAR;
	// Replacing one name of a file with other names would split them.
	if (old->st_nlink != 1)
		return strerror(EMLINK);
	*exists = true;
	return nullptr;
}

// The old report's owner and mode, or 0666 less the umask for a first report.
bool takeOverOwnerAndMode(int fd, const struct stat64 &old, bool exists)
{
	if (!exists)
		return fchmod(fd, NEW_REPORT_MODE & ~currentUmask()) == 0;
	struct stat64 own;
	if (fstat64(fd, &own) != 0)
		return false;
	if ((own.st_uid != old.st_uid || own.st_gid != old.st_gid) &&
	    fchown(fd, old.st_uid, old.st_gid) != 0)
		return false;
	return fchmod(fd, old.st_mode & PERMISSION_BITS) == 0;
}

// A stream of its own descriptor, so that the file's descriptor stays open to empty it when the
// stream's close fails; null with errno set.
FILE *openStream(int fd)
{
	const int streamFd = dup(fd);
	FILE *file = streamFd >= 0 ? fdopen(streamFd, "w") : nullptr;
	if (!file) {
		const int error = errno;
		if (streamFd >= 0)
			close(streamFd);
		errno = error;
		return nullptr;
	}
	// The report runs to megabytes, and the default buffer would cost a system call every
	// 4 KiB; 64 KiB keeps the handset's memory small. The buffer is given, since glibc
	// ignores the size of one it allocates itself; a run writes one report at a time, so one
	// buffer serves.
	static char buffer[REPORT_FILE_BUFFER];
	setvbuf(file, buffer, _IOFBF, sizeof buffer);
	return file;
}

// Returns 0, or the error of a write.
int writeDocument(FILE *file, const SS_SurveyTable *table)
{
	errno = 0;
	if (table)
		writeReportDocument(file, table);
	if (fflush(file) != 0 || ferror(file))
		return errno != 0 ? errno : EIO;
	return 0;
}

// Flushes the file to the disk and closes its stream, where errors that the file system defers
// (NFS, FUSE) show, while the old report is still whole. Returns error, or the first of these.
int finishFile(int fd, FILE *file, int error)
{
	if (error == 0 && reportSync(fd) != 0)
		error = errno;
	if (reportClose(file) != 0 && error == 0)
		error = errno != 0 ? errno : EIO;
	return error;
}

// The report's path, in its folder, and what stood there when it was checked.
struct Target {
	int dirFd;
	const char *path;
	const char *name;
	struct stat64 old;
	bool exists;
};

// Copies the whole report from the new file; returns 0 or the error of a read.
int copyReport(int from, FILE *to)
{
	char chunk[16 * 1024];
	off_t at = 0;
	for (ssize_t got; (got = pread(from, chunk, sizeof chunk, at)) != 0; at += got) {
		if (got < 0)
			return errno;
		if (fwrite(chunk, 1, static_cast<size_t>(got), to) != static_cast<size_t>(got))
			break; // the flush that follows tells the error
	}
	return 0;
}

// Where no new file can take the old report's place, the report is written into the old one
// where it stands, if it still is the file that was checked, under a lock of its own so that
// runs at once write it in turn; it is emptied where the report cannot be written, so that an
// older one cannot pass for this run's. The report is the new file's, whole, where there is one
// (whole, else -1), else the table's. Returns 0, or the error of the write; where the old
// report cannot be opened or is not the file that was checked, -1 and nothing is written.
int writeInPlace(const Target &target, const SS_SurveyTable *table, int whole)
{
	const int fd = openat(target.dirFd, target.name,
	                      O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (fd < 0)
		return -1;
	struct stat64 now;
	if (fstat64(fd, &now) != 0 || !S_ISREG(now.st_mode) || !sameFile(now, target.old) ||
	    now.st_nlink != 1 || flock(fd, LOCK_EX) != 0 ||
	    !stillNamed(target.dirFd, target.name, fd) || ftruncate(fd, 0) != 0) {
		close(fd);
		return -1;
	}
	FILE *file = openStream(fd);
	int error = errno;
	if (file) {
		error = whole >= 0 ? copyReport(whole, file) : writeDocument(file, table);
		if (error == 0 && fflush(file) != 0)
			error = errno;
		error = finishFile(fd, file, error);
	}
	if (error != 0 && ftruncate(fd, 0) != 0) {
		// What stays in it the message says.
	}
	close(fd);
	return error;
}

// The new file, when there is one, goes.
void removeTemporary(const Target &target, int fd, const char *temporary)
{
	if (fd >= 0) {
		unlinkat(target.dirFd, temporary, 0);
		close(fd);
	}
}

// No new file can take the old report's place: the report goes into the old one, where there is
// one, from the new file where there is one (fd, which holds it whole), else from the table;
// where it cannot, one line on stderr with the error.
int fallBackInPlace(const Target &target, const SS_SurveyTable *table, int error, int fd = -1,
                    const char *temporary = nullptr)
{
	int written = -1;
	if (target.exists)
		written = writeInPlace(target, table, fd);
	removeTemporary(target, fd, temporary);
	if (written == 0)
		return 0;
	reportFailure(target.path, written > 0 ? written : error);
	return -1;
}

// The report cannot be written: one line on stderr, and the old report is emptied where it
// stands.
int giveUp(const Target &target, int error, int fd = -1, const char *temporary = nullptr)
{
	removeTemporary(target, fd, temporary);
	reportFailure(target.path, error);
	if (target.exists)
		writeInPlace(target, nullptr, -1);
	return -1;
}

int replaceReport(Target *target, const SS_SurveyTable *table)
{
	if (const char *refusal =
	            checkOldReport(target->dirFd, target->name, &target->old, &target->exists)) {
		reportFileError(target->path, refusal);
		return -1;
	}
	TemporaryName temporary;
	if (!makePrefix(target->name, &temporary))
		return fallBackInPlace(*target, table, errno);
	removeStaleTemporaries(target->dirFd, temporary);
	const int fd = createTemporary(target->dirFd, &temporary);
	if (fd < 0)
		return fallBackInPlace(*target, table, errno);
	FILE *file = openStream(fd);
	if (!file)
		return giveUp(*target, errno, fd, temporary.text);
	int error = writeDocument(file, table);
	// Only now does the file get the report's owner and mode: until then nobody else opens it.
	if (!takeOverOwnerAndMode(fd, target->old, target->exists)) {
		const int failure = errno;
		error = finishFile(fd, file, error);
		return error != 0 ? giveUp(*target, error, fd, temporary.text)
		                  : fallBackInPlace(*target, table, failure, fd, temporary.text);
	}
	error = finishFile(fd, file, error);
	// A report that is not whole is replaced by an empty one rather than by its part.
	if (error != 0 && ftruncate(fd, 0) != 0)
		return giveUp(*target, error, fd, temporary.text);
	if (reportRename(target->dirFd, temporary.text, target->name) != 0)
		return error != 0 ? giveUp(*target, error, fd, temporary.text)
		                  : fallBackInPlace(*target, table, errno, fd, temporary.text);
	// The rename reaches the disk with the folder; the report is in place whatever this says.
	fsync(target->dirFd);
	// Closing the descriptor ends the lock; the file's errors were taken by the flush and the
	// stream's close.
	close(fd);
	if (error != 0) {
		reportFailure(target->path, error);
		return -1;
	}
	return 0;
}

} // namespace

ReportSyncHook reportSync = fsync;
ReportCloseHook reportClose = fclose;
ReportRenameHook reportRename = systemRename;

int writeReportFile(const char *path, const SS_SurveyTable *table)
{
	const char *slash = strrchr(path, '/');
	const char *name = slash ? slash + 1 : path;
	char folder[PATH_MAX];
	const size_t folderLen = !slash ? 0 : slash == path ? 1 : static_cast<size_t>(slash - path);
	if (folderLen >= sizeof folder) {
		reportFailure(path, ENAMETOOLONG);
		return -1;
	}
	memcpy(folder, folderLen ? path : ".", folderLen ? folderLen : 1);
	folder[folderLen ? folderLen : 1] = '\0';
	const int dirFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (dirFd < 0) {
		reportFailure(path, errno);
		return -1;
	}
	Target target{dirFd, path, name, {}, false};
	const int result = replaceReport(&target, table);
	close(dirFd);
	return result;
}

int writeSurveyReport(const SS_SurveyTable *table)
{
	return writeReportFile(SURVEY_REPORT_PATH, table);
}
