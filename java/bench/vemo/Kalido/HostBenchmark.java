package vemo.Kalido;

import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.image.BufferedImage;
import java.io.File;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import javax.imageio.ImageIO;

/**
 * One collage of six 12-megapixel photos (1080 x 1920, ARGB8888, faces searched) made by the plain
 * Java host, by the native host services with their prefetch, and by the {@code plexa} tool, each
 * several times; prints the median wall time of each and the ratios. The JVM runs are timed from
 * the first call to answer 2, after one untimed collage; the tool from its start to its exit.
 * {@code java -Dplexa.tool=PLEXA vemo.Kalido.HostBenchmark PHOTO_DIR WORK_DIR [RUNS]}.
 */
public final class HostBenchmark {
    private static final int WIDTH = 1080;
    private static final int HEIGHT = 1920;
    private static final String[] SOURCES = {"messi5.jpg", "fruits.jpg", "orange.jpg", "baboon.jpg", "home.jpg",
                                             "butterfly.jpg"};

    private HostBenchmark() {}

    public static void main(String[] args) throws Exception {
        File photoDir = new File(args[0]);
        File workDir = new File(args[1]);
        int runs = args.length > 2 ? Integer.parseInt(args[2]) : 5;
        String[] photos = twelveMegapixelPhotos(photoDir, workDir);
        double tool = median(runs, () -> runTool(photos, workDir));
        time(() -> nativeServices(photos));
        double nativeHost = median(runs, () -> nativeServices(photos));
        time(() -> plainJava(photos));
        double plain = median(Math.min(runs, 3), () -> plainJava(photos));
        System.out.printf("six 12 MP photos, median of %d: plexa create %.0f ms, NativeHostServices %.0f ms"
                          + " (%.2f x the tool), AndroidApiCalls %.0f ms (%.2f x the tool, %.1f x the native"
                          + " services)%n", runs, tool, nativeHost, nativeHost / tool, plain, plain / tool,
                          plain / nativeHost);
    }

    private interface Run {
        void run() throws Exception;
    }

    private static double time(Run run) throws Exception {
        long start = System.nanoTime();
        run.run();
        return (System.nanoTime() - start) / 1e6;
    }

    private static double median(int runs, Run run) throws Exception {
        double[] times = new double[runs];
        for (int i = 0; i < runs; i++) {
            times[i] = time(run);
        }
        Arrays.sort(times);
        return times[runs / 2];
    }

    /** 4000 x 3000 JPEGs scaled up from the sample photos, written once into the work folder. */
    private static String[] twelveMegapixelPhotos(File photoDir, File workDir) throws Exception {
        String[] paths = new String[SOURCES.length];
        for (int i = 0; i < SOURCES.length; i++) {
            File out = new File(workDir, "12mp-" + SOURCES[i]);
            paths[i] = out.getPath();
            if (out.exists()) {
                continue;
            }
            BufferedImage source = ImageIO.read(new File(photoDir, SOURCES[i]));
            BufferedImage large = new BufferedImage(4000, 3000, BufferedImage.TYPE_INT_RGB);
            Graphics2D g = large.createGraphics();
            g.setRenderingHint(RenderingHints.KEY_INTERPOLATION, RenderingHints.VALUE_INTERPOLATION_BILINEAR);
            g.drawImage(source, 0, 0, 4000, 3000, null);
            g.dispose();
            ImageIO.write(large, "jpg", out);
        }
        return paths;
    }

    private static void runTool(String[] photos, File workDir) throws Exception {
        List<String> command = new ArrayList<>(Arrays.asList(System.getProperty("plexa.tool"), "create"));
        command.addAll(Arrays.asList(photos));
        command.addAll(Arrays.asList("-o", new File(workDir, "bench.jpg").getPath(), "--size", WIDTH + "x" + HEIGHT,
                                     "-q"));
        Process tool = new ProcessBuilder(command).inheritIO().start();
        if (tool.waitFor() != 0) {
            throw new IllegalStateException("plexa create failed");
        }
    }

    private static void collage(AndroidApiCalls host, String[] photos, boolean prefetch) throws Exception {
        CollageConfig config = new CollageConfig(photos.length, WIDTH, HEIGHT, AndroidApiCalls.ARGB8888);
        config.m_bEnableFaceDetection = true;
        int[] angles = new int[photos.length];
        if (prefetch) {
            ((NativeHostServices) host).prefetch(photos, angles, true);
        }
        int handle = KalidoEngineLib.CreateCollage(host, config, photos, 0, angles);
        if (handle == 0 || host.awaitNextResponse(600_000) != 2) {
            throw new IllegalStateException("no collage");
        }
        KalidoEngineLib.DoDeInit(handle);
        host.awaitNextResponse(600_000);
    }

    private static void nativeServices(String[] photos) throws Exception {
        try (NativeHostServices host = new NativeHostServices(AndroidApiCalls.ARGB8888, WIDTH, HEIGHT)) {
            collage(host, photos, true);
        }
    }

    private static void plainJava(String[] photos) throws Exception {
        AndroidApiCalls host = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
        collage(host, photos, false);
        host.releaseAll();
    }
}
