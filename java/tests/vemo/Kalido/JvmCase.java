package vemo.Kalido;

import java.io.File;

/**
 * What every JVM test program of the bridge shares: the sample photos it draws from, the facts it
 * checks (a failed one is printed and counted) and the verdict line "PASS case" or "FAIL case".
 */
abstract class JvmCase {
    static final long TIMEOUT_MS = 120_000;

    private final File photoDir;
    private final String[] photoNames;
    private int failures;

    JvmCase(File photoDir, String... photoNames) {
        this.photoDir = photoDir;
        this.photoNames = photoNames;
    }

    void check(boolean condition, String fact) {
        if (!condition) {
            failures++;
            System.out.println("  not true: " + fact);
        }
    }

    String photo(int i) {
        return new File(photoDir, photoNames[i % photoNames.length]).getPath();
    }

    String[] photos(int count) {
        String[] paths = new String[count];
        for (int i = 0; i < count; i++) {
            paths[i] = photo(i);
        }
        return paths;
    }


    /** Prints the verdict of case {@code name} and ends the program with its exit code. */
    void finish(String name) {
        System.out.println(failures == 0 ? "PASS " + name : "FAIL " + name);
        System.exit(failures == 0 ? 0 : 1);
    }
}
