package vemo.Kalido;

import java.io.File;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Collections;
import java.util.Comparator;
import java.util.HashMap;
import java.util.Map;
import java.util.function.BooleanSupplier;
import java.util.function.IntSupplier;
import java.util.stream.Stream;

/**
 * JVM tests of libPlexa.so under bad arguments and a misbehaving host: every entry point gives a
 * clear result at once or a failure answer later, the process survives, and a collage that refused a
 * call still works. One case per run: {@code java vemo.Kalido.BridgeRobustnessTest CASE PHOTO_DIR};
 * prints "PASS CASE" and exits 0 when the case holds.
 */
public final class BridgeRobustnessTest extends JvmCase {
    private static final int WIDTH = 540;
    private static final int HEIGHT = 960;
    private final Path workDir;

    private BridgeRobustnessTest(File photoDir, Path workDir) {
        super(photoDir, "fruits.jpg", "building.jpg", "butterfly.jpg", "messi5.jpg");
        this.workDir = workDir;
    }

    public static void main(String[] args) throws Exception {
        Path work = Files.createTempDirectory("plexa-robustness");
        BridgeRobustnessTest test = new BridgeRobustnessTest(new File(args[1]), work);
        try {
            switch (args[0]) {
                case "arguments": test.arguments(); break;
                case "requests": test.requests(); break;
                case "host": test.misbehavingHost(); break;
                default: throw new IllegalArgumentException("unknown case " + args[0]);
            }
        } finally {
            test.removeWorkDir();
        }
        test.finish(args[0]);
    }

    private String missing() {
        return workDir.resolve("missing.jpg").toString();
    }

    /** A call that starts a collage: its handle and the first answer (-1 for none). */
    private static final class Started {
        final int handle;
        final int answer;

        Started(int handle, int answer) {
            this.handle = handle;
            this.answer = answer;
        }
    }

    /** Runs a starting call; the answer is counted from before the call, since it may come at once. */
    private static Started start(AndroidApiCalls api, IntSupplier call) throws InterruptedException {
        int before = api.responses().size();
        int handle = call.getAsInt();
        return new Started(handle, handle == 0 ? -1 : api.awaitResponse(before + 1, TIMEOUT_MS));
    }

    private static Started create(AndroidApiCalls api, CollageConfig config, String[] files)
            throws InterruptedException {
        int[] angles = files == null ? null : new int[files.length];
        return start(api, () -> KalidoEngineLib.CreateCollage(api, config, files, 0, angles));
    }

    /** Runs an entry point that must be accepted and returns the answer it gets. */
    private int answerTo(AndroidApiCalls api, BooleanSupplier call, String what) throws InterruptedException {
        int before = api.responses().size();
        boolean accepted = call.getAsBoolean();
        check(accepted, what + " is accepted");
        return accepted ? api.awaitResponse(before + 1, TIMEOUT_MS) : -1;
    }

    private void deInit(AndroidApiCalls api, int handle, String what) throws InterruptedException {
        check(answerTo(api, () -> KalidoEngineLib.DoDeInit(handle), "DoDeInit of " + what) == 3,
              what + " de-init answers 3");
        api.releaseAll();
    }

    private void checkRecords(AndroidApiCalls api, int shown, int width, int height, String what) {
        ImageROIInfo records = api.placements();
        check(records != null && records.count() == shown, what + ": one record per shown photo");
        for (int i = 0; records != null && i < records.count(); i++) {
            int[] v = records.get(i).values;
            check(v[0] >= 0 && v[1] >= 0 && v[2] > 0 && v[3] > 0 && v[0] + v[2] <= width && v[1] + v[3] <= height,
                  what + ": record " + i + " lies on the canvas");
            check(v[4] >= 0 && v[5] >= 0 && v[6] > 0 && v[7] > 0, what + ": record " + i + " shows part of its photo");
        }
    }

    /** Entry points called with handles, indices and paths that make no sense. */
    private void arguments() throws Exception {
        AndroidApiCalls api = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
        for (int handle : new int[] {0, -1, Integer.MAX_VALUE, Integer.MIN_VALUE}) {
            check(!KalidoEngineLib.DoDeInit(handle), "DoDeInit(" + handle + ") is refused");
            check(!KalidoEngineLib.SwapROI(handle, 0, 0, 1), "SwapROI on handle " + handle + " is refused");
            check(!KalidoEngineLib.ReplaceROI(handle, 0, 0, photo(0)), "ReplaceROI on handle " + handle + " is refused");
            check(!KalidoEngineLib.TranslateRoiAndRecreateCollage(handle, 0, 0, 1, 1), "translate on " + handle + " is refused");
            check(!KalidoEngineLib.ResizeRoiAndRecreateCollage(handle, 0, 0, 1), "resize on " + handle + " is refused");
            check(!KalidoEngineLib.DumpROI(handle, workDir.resolve("x.jpg").toString()), "DumpROI on " + handle + " is refused");
            check(!KalidoEngineLib.DecodeImages(handle), "DecodeImages on " + handle + " is refused");
            check(KalidoEngineLib.SetBlendingEnabled(handle, 1) == -1, "SetBlendingEnabled on " + handle + " is refused");
        }
        for (String path : new String[] {null, ""}) {
            check(KalidoEngineLib.LoadCollage(api, path) == 0, "LoadCollage of " + path + " is refused");
            check(KalidoEngineLib.LoadCollageROI(api, path) == 0, "LoadCollageROI of " + path + " is refused");
        }
        check(api.responses().isEmpty(), "refused calls are never answered");

        int handle = create(api, new CollageConfig(3, WIDTH, HEIGHT, AndroidApiCalls.ARGB8888), photos(3)).handle;
        check(handle != 0 && api.responses().equals(Arrays.asList(2)), "a collage of three photos is made");
        int answered = api.responses().size();
        check(!KalidoEngineLib.SwapROI(handle, 0, -1, 0), "a negative first swap index is refused");
        check(!KalidoEngineLib.SwapROI(handle, 0, 0, Integer.MIN_VALUE), "a negative second swap index is refused");
        check(!KalidoEngineLib.TranslateRoiAndRecreateCollage(handle, 0, -1, 5, 5), "a negative translate index is refused");
        check(!KalidoEngineLib.ResizeRoiAndRecreateCollage(handle, 0, Integer.MIN_VALUE, 5), "a negative resize index is refused");
        check(!KalidoEngineLib.ReplaceROI(handle, 0, -1, photo(3)), "a negative replace index is refused");
        check(!KalidoEngineLib.ReplaceROI(handle, 0, 0, null), "a null replacement path is refused");
        check(!KalidoEngineLib.ReplaceROI(handle, 0, 0, ""), "an empty replacement path is refused");
        check(!KalidoEngineLib.DumpROI(handle, null), "a null save path is refused");
        check(!KalidoEngineLib.DumpROI(handle, ""), "an empty save path is refused");
        check(api.responses().size() == answered, "refused edits are never answered");

        check(answerTo(api, () -> KalidoEngineLib.SwapROI(handle, 0, 0, 3), "swap 0, 3") == 16, "swap past the end answers 16");
        check(answerTo(api, () -> KalidoEngineLib.SwapROI(handle, 0, Integer.MAX_VALUE, 0), "swap MAX, 0") == 16,
              "swap far past the end answers 16");
        check(answerTo(api, () -> KalidoEngineLib.TranslateRoiAndRecreateCollage(handle, 0, 3, 5, 5), "translate 3") == 16,
              "translate past the end answers 16");
        check(answerTo(api, () -> KalidoEngineLib.ResizeRoiAndRecreateCollage(handle, 0, Integer.MAX_VALUE, 5), "resize MAX") == 16,
              "resize far past the end answers 16");
        check(answerTo(api, () -> KalidoEngineLib.ReplaceROI(handle, 0, 3, photo(3)), "replace 3") == 16,
              "replace past the end answers 16");
        check(answerTo(api, () -> KalidoEngineLib.ReplaceROI(handle, 0, 0, missing()), "replace with a missing photo") == 16,
              "replace with a missing photo answers 16");
        String unwritable = workDir.resolve("no-such-folder").resolve("collage.jpg").toString();
        check(answerTo(api, () -> KalidoEngineLib.DumpROI(handle, unwritable), "DumpROI into a missing folder") == 6,
              "saving into a missing folder answers 6");
        int shift = answerTo(api, () -> KalidoEngineLib.TranslateRoiAndRecreateCollage(handle, 0, 0, Integer.MAX_VALUE,
                                                                                 Integer.MIN_VALUE), "an extreme shift");
        check(shift == 9 || shift == 16, "an extreme shift is carried out or refused, answered " + shift);
        int zoom = answerTo(api, () -> KalidoEngineLib.ResizeRoiAndRecreateCollage(handle, 0, 1, Integer.MIN_VALUE), "an extreme zoom");
        check(zoom == 10 || zoom == 16, "an extreme zoom is carried out or refused, answered " + zoom);
        check(answerTo(api, () -> KalidoEngineLib.SwapROI(handle, 0, 0, 2), "swap 0, 2") == 8, "the collage still swaps");
        checkRecords(api, 3, WIDTH, HEIGHT, "after the bad edits");
        deInit(api, handle, "the collage");
        check(!KalidoEngineLib.SwapROI(handle, 0, 0, 1), "the ended handle is refused");

        Path noBlock = workDir.resolve("no-block.jpg");
        Files.write(noBlock, new byte[300]);
        for (String path : new String[] {missing(), noBlock.toString()}) {
            AndroidApiCalls loader = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
            Started loaded = start(loader, () -> KalidoEngineLib.LoadCollage(loader, path));
            check(loaded.handle != 0 && loaded.answer == 6, "loading " + path + " answers 6");
            deInit(loader, loaded.handle, "the failed load");
        }
    }

    /** Create requests the engine cannot or can barely fulfil. */
    private void requests() throws Exception {
        AndroidApiCalls api = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
        CollageConfig negative = new CollageConfig(-3, WIDTH, HEIGHT, AndroidApiCalls.ARGB8888);
        check(create(api, negative, photos(3)).handle == 0, "a negative number of photos is refused");
        CollageConfig tall = new CollageConfig(3, WIDTH, -1, AndroidApiCalls.ARGB8888);
        check(create(api, tall, photos(3)).handle == 0, "a negative height is refused");
        check(api.responses().isEmpty(), "refused requests are never answered");

        String[][] tooFew = {null, {}, {photo(0)}};
        for (String[] files : tooFew) {
            String what = files == null ? "no file array" : files.length + " files for two photos shown";
            check(create(api, new CollageConfig(2, WIDTH, HEIGHT, AndroidApiCalls.ARGB8888), files).handle == 0,
                  what + " is refused at once");
        }
        check(create(api, new CollageConfig(20, WIDTH, HEIGHT, AndroidApiCalls.ARGB8888), photos(2)).handle == 0,
              "twenty photos shown of two files is refused at once");
        check(api.responses().isEmpty(), "refused requests are never answered");
        String[][] missingPhotos = {{missing(), missing()}, {photo(0), missing(), photo(1)}};
        for (String[] files : missingPhotos) {
            String what = files.length + " files, some missing";
            Started collage = create(api, new CollageConfig(2, WIDTH, HEIGHT, AndroidApiCalls.ARGB8888), files);
            check(collage.handle != 0 && collage.answer == 6, what + " is accepted and answers 6");
            deInit(api, collage.handle, what);
        }

        int[][] canvases = {{1, 1}, {2, 10000}, {10000, 2}};
        for (int[] canvas : canvases) {
            String what = canvas[0] + " x " + canvas[1];
            Started collage = create(api, new CollageConfig(2, canvas[0], canvas[1], AndroidApiCalls.ARGB8888),
                                     photos(2));
            check(collage.handle != 0, what + " is accepted");
            check(collage.answer == 2 || collage.answer == 6, what + " answers 2 or 6, answered " + collage.answer);
            if (collage.answer == 2) {
                checkRecords(api, 2, canvas[0], canvas[1], what);
            }
            deInit(api, collage.handle, what);
        }
        for (int count : new int[] {2, 20}) {
            Started collage = create(api, new CollageConfig(count, WIDTH, HEIGHT, AndroidApiCalls.RGB565), photos(count));
            check(collage.handle != 0 && collage.answer == 2, count + " photos make a collage");
            checkRecords(api, count, WIDTH, HEIGHT, count + " photos");
            deInit(api, collage.handle, count + " photos");
        }
    }

    /**
     * A host whose services misbehave for chosen photos: decodes that throw, return nothing or
     * unusable buffers, face lists with nulls, non-faces and absurd rectangles, orientations that fail.
     */
    static final class MisbehavingHost extends AndroidApiCalls {
        // Filled before the collage starts, read by the engine's worker thread.
        private final Map<String, String> decodeFaults = Collections.synchronizedMap(new HashMap<>());
        private final Map<String, Object[]> faceAnswers = Collections.synchronizedMap(new HashMap<>());
        private final Map<String, Boolean> throwingOrientation = Collections.synchronizedMap(new HashMap<>());
        private int nextKey = 1_000_000;

        MisbehavingHost() {
            super(AndroidApiCalls.ARGB8888);
        }

        @Override
        public NativeBuffer DecodeFile(String path) {
            String fault = decodeFaults.get(path);
            if (fault == null) {
                return super.DecodeFile(path);
            }
            switch (fault) {
                case "throws": throw new IllegalStateException("decoder broke");
                case "null": return null;
                case "null buffer": return new NativeBuffer(null, nextKey++, 64, 64);
                case "heap buffer": return new NativeBuffer(ByteBuffer.allocate(64 * 64 * 4), nextKey++, 64, 64);
                case "short buffer": return new NativeBuffer(ByteBuffer.allocateDirect(16), nextKey++, 640, 480);
                default: return new NativeBuffer(ByteBuffer.allocateDirect(16), nextKey++, 0, 480);
            }
        }

        @Override
        public Object[] FaceDetect(String path) {
            if (!faceAnswers.containsKey(path)) {
                return super.FaceDetect(path);
            }
            Object[] answer = faceAnswers.get(path);
            if (answer != null && answer.length == 1 && "throw".equals(answer[0])) {
                throw new IllegalStateException("detector broke");
            }
            return answer;
        }

        @Override
        public int GetOrientation(String path, int key) {
            if (throwingOrientation.containsKey(path)) {
                if (throwingOrientation.get(path)) {
                    throw new IllegalStateException("no orientation");
                }
                return -1;
            }
            return super.GetOrientation(path, key);
        }
    }

    private void misbehavingHost() throws Exception {
        String[] files = photos(3);
        for (String fault : new String[] {"throws", "null", "null buffer", "heap buffer", "short buffer", "zero width"}) {
            MisbehavingHost host = new MisbehavingHost();
            host.decodeFaults.put(files[1], fault);
            Started collage = create(host, new CollageConfig(3, WIDTH, HEIGHT, AndroidApiCalls.ARGB8888), files);
            check(collage.handle != 0 && collage.answer == 6, "a decode that " + fault + " answers 6");
            deInit(host, collage.handle, "decode " + fault);
        }
        Object[][] faceAnswers = {
            null,
            {null, new FaceRect(40, 40, 60, 60)},
            {"not a face", 42},
            {new FaceRect(-50, -50, -10, -10), new FaceRect(Integer.MAX_VALUE, Integer.MAX_VALUE, 50, 50),
             new FaceRect(Integer.MIN_VALUE, 0, 50, 50), new FaceRect(10, 10, 0, Integer.MIN_VALUE)},
            {"throw"},
        };
        for (Object[] answer : faceAnswers) {
            String what = answer == null ? "a null face array" : "faces " + Arrays.toString(answer);
            MisbehavingHost host = new MisbehavingHost();
            for (String file : files) {
                host.faceAnswers.put(file, answer);
            }
            CollageConfig config = new CollageConfig(3, WIDTH, HEIGHT, AndroidApiCalls.ARGB8888);
            config.m_bEnableFaceDetection = true;
            int handle = create(host, config, files).handle;
            check(handle != 0 && host.responses().equals(Arrays.asList(2)), what + " still make a collage");
            checkRecords(host, 3, WIDTH, HEIGHT, what);
            check(answerTo(host, () -> KalidoEngineLib.ReplaceROI(handle, 0, 0, files[2]), "replace") == 11,
                  what + ": replace still works");
            deInit(host, handle, what);
        }
        for (boolean throwing : new boolean[] {false, true}) {
            MisbehavingHost host = new MisbehavingHost();
            host.throwingOrientation.put(files[0], throwing);
            Started collage = create(host, new CollageConfig(3, WIDTH, HEIGHT, AndroidApiCalls.ARGB8888), files);
            String what = throwing ? "an orientation query that throws" : "an orientation query answering -1";
            check(collage.handle != 0 && collage.answer == 2, what + " still makes a collage");
            checkRecords(host, 3, WIDTH, HEIGHT, what);
            deInit(host, collage.handle, what);
        }
    }

    private void removeWorkDir() throws IOException {
        try (Stream<Path> paths = Files.walk(workDir)) {
            paths.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
        }
    }
}
