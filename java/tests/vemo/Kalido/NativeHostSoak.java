package vemo.Kalido;

import java.io.File;
import java.lang.management.BufferPoolMXBean;
import java.lang.management.ManagementFactory;
import java.lang.ref.WeakReference;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;

/**
 * Many collages one after another in one JVM with {@link NativeHostServices}, each created, swapped
 * and ended with a service object of its own: nothing of an ended collage may stay reachable (the
 * bridge's global references), the direct buffers of its canvases must be collectable, and the
 * resident memory must stay flat. {@code java vemo.Kalido.NativeHostSoak soak PHOTO_DIR WORK_DIR [COUNT]}
 * prints its figures and "PASS soak" when they hold.
 */
public final class NativeHostSoak extends JvmCase {
    private static final int WARM_UP = 20;

    private NativeHostSoak(File photoDir) {
        super(photoDir, "messi5.jpg", "fruits.jpg", "orange.jpg", "baboon.jpg", "home.jpg", "butterfly.jpg",
              "building.jpg", "apple.jpg");
    }

    public static void main(String[] args) throws Exception {
        NativeHostSoak soak = new NativeHostSoak(new File(args[1]));
        soak.run(args.length > 3 ? Integer.parseInt(args[3]) : 200);
        soak.finish(args[0]);
    }

    private static long residentKb() throws Exception {
        for (String line : Files.readAllLines(new File("/proc/self/status").toPath())) {
            if (line.startsWith("VmRSS:")) {
                return Long.parseLong(line.replaceAll("[^0-9]", ""));
            }
        }
        return -1;
    }

    private static BufferPoolMXBean directPool() {
        for (BufferPoolMXBean pool : ManagementFactory.getPlatformMXBeans(BufferPoolMXBean.class)) {
            if (pool.getName().equals("direct")) {
                return pool;
            }
        }
        throw new IllegalStateException("no direct buffer pool");
    }

    private static void collectGarbage() throws InterruptedException {
        for (int i = 0; i < 3; i++) {
            System.gc();
            Thread.sleep(50);
        }
    }

    private static long reachable(List<WeakReference<Object>> references) {
        return references.stream().filter(r -> r.get() != null).count();
    }

    private void run(int collages) throws Exception {
        BufferPoolMXBean direct = directPool();
        List<WeakReference<Object>> ended = new ArrayList<>();
        long residentAfterWarmUp = 0;
        long directAfterWarmUp = 0;
        long start = System.nanoTime();
        for (int n = 1; n <= collages; n++) {
            int count = 2 + n % 3;
            String[] files = new String[count];
            for (int i = 0; i < count; i++) {
                files[i] = photo(n + i);
            }
            CollageConfig config = new CollageConfig(count, 720, 960, AndroidApiCalls.ARGB8888);
            config.m_bEnableFaceDetection = true;
            int[] angles = new int[count];
            try (NativeHostServices host = new NativeHostServices(AndroidApiCalls.ARGB8888, 720, 960)) {
                host.prefetch(files, angles, true);
                int handle = KalidoEngineLib.CreateCollage(host, config, files, 0, angles);
                check(handle != 0 && host.awaitNextResponse(TIMEOUT_MS) == 2, "collage " + n + " is made");
                check(KalidoEngineLib.SwapROI(handle, 0, 0, 1) && host.awaitNextResponse(TIMEOUT_MS) == 8,
                      "collage " + n + " swaps");
                ended.add(new WeakReference<>(host.canvas()));
                check(KalidoEngineLib.DoDeInit(handle) && host.awaitNextResponse(TIMEOUT_MS) == 3,
                      "collage " + n + " ends");
                ended.add(new WeakReference<>(host));
            }
            if (n == WARM_UP) {
                collectGarbage();
                residentAfterWarmUp = residentKb();
                directAfterWarmUp = direct.getMemoryUsed();
            }
        }
        double seconds = (System.nanoTime() - start) / 1e9;
        collectGarbage();
        long resident = residentKb();
        long stillReachable = reachable(ended);
        System.out.printf("%d collages in %.1f s; resident after %d: %d kB, after %d: %d kB (%+.1f %%);"
                          + " direct buffers %d (%d bytes; %d bytes after %d); ended objects still reachable: %d"
                          + " of %d%n", collages, seconds, WARM_UP, residentAfterWarmUp, collages, resident,
                          100.0 * (resident - residentAfterWarmUp) / residentAfterWarmUp, direct.getCount(),
                          direct.getMemoryUsed(), directAfterWarmUp, WARM_UP, stillReachable, ended.size());
        check(stillReachable == 0, "no service object or canvas of an ended collage stays reachable");
        check(direct.getMemoryUsed() <= directAfterWarmUp, "the direct memory does not grow");
        check(resident <= residentAfterWarmUp * 110 / 100, "resident memory stays within 10 %");
    }
}
