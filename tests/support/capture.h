// What a printing function writes to a stream, captured as a string.
#ifndef TESTS_SUPPORT_CAPTURE_H
#define TESTS_SUPPORT_CAPTURE_H

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

inline std::string capture(const std::function<void(FILE *)> &print)
{
	char *data = nullptr;
	size_t size = 0;
	FILE *stream = open_memstream(&data, &size);
	if (stream == nullptr)
		return "(no memory stream)";
	print(stream);
	fclose(stream);
	std::string text(data, size);
	free(data);
	return text;
}

#endif
