/* A library planted in the working directory under the names of the libraries the programs
   need: loading it leaves a file "planted-loaded" there. */
#include <fcntl.h>
#include <unistd.h>

__attribute__((constructor)) static void markLoaded(void)
{
	int fd = open("planted-loaded", O_WRONLY | O_CREAT | O_APPEND, 0644);
	if (fd >= 0)
		close(fd);
}
