// A folder of a test's own under $TMPDIR (or /tmp), removed with everything in it.
#ifndef TESTS_SUPPORT_TEMP_FOLDER_H
#define TESTS_SUPPORT_TEMP_FOLDER_H

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

class TempFolder
{
public:
	TempFolder() = default;
	// prefix names the folder: prefix-XXXXXX. path() is empty when it could not be made.
	explicit TempFolder(const std::string &prefix)
	{
		const char *tmp = getenv("TMPDIR");
		std::string pattern =
		        std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
		if (mkdtemp(&pattern[0]))
			path_ = pattern;
	}
	TempFolder(TempFolder &&other) noexcept : path_(std::exchange(other.path_, {})) {}
	TempFolder &operator=(TempFolder &&other) noexcept
	{
		std::swap(path_, other.path_);
		return *this;
	}
	~TempFolder()
	{
		std::error_code ignored;
		if (!path_.empty())
			std::filesystem::remove_all(path_, ignored);
	}

	const std::string &path() const { return path_; }

private:
	std::string path_;
};

#endif
