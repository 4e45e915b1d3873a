/* Baseline for the CSV benchmark: the plain C loop a user would write.
 * Maps the recording and fprintf's every field with "%.4f".
 * usage: csv_printf IN.vorun OUT.csv */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return 1;
    const unsigned char *p = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED)
        return 1;
    int8_t channels;
    memcpy(&channels, p + 8, 1);
    const long rs = (channels + 1) * 8;
    const long n = (st.st_size - 632) / rs;
    FILE *out = fopen(argv[2], "w");
    if (!out)
        return 1;
    for (long i = 0; i < n; ++i) {
        double v[4];
        memcpy(v, p + 512 + i * rs, (size_t)rs);
        fprintf(out, "%.4f", v[0]);
        for (int k = 1; k <= channels; ++k)
            fprintf(out, ", %.4f", v[k]);
        fputc('\n', out);
    }
    return fclose(out) == 0 ? 0 : 1;
}
