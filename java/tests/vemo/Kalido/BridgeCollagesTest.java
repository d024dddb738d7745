package vemo.Kalido;

import java.io.File;
import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.IntPredicate;
import java.util.zip.CRC32;

/**
 * JVM tests of several collages alive at once in one process, of edits posted back to back and of
 * create requests the bridge refuses at once. One case per run:
 * {@code java vemo.Kalido.BridgeCollagesTest CASE PHOTO_DIR WORK_DIR}; prints "PASS CASE" and exits 0
 * when the case holds.
 */
public final class BridgeCollagesTest extends JvmCase {
    private static final int WIDTH = 540;
    private static final int HEIGHT = 960;
    private static final int COLLAGES_AT_ONCE = 20;

    private BridgeCollagesTest(File photoDir) {
        super(photoDir, "messi5.jpg", "fruits.jpg", "building.jpg", "butterfly.jpg", "baboon.jpg", "home.jpg",
              "orange.jpg", "apple.jpg", "starry_night.jpg", "board.jpg");
    }

    public static void main(String[] args) throws Exception {
        BridgeCollagesTest test = new BridgeCollagesTest(new File(args[1]));
        switch (args[0]) {
            case "many": test.manyAtOnce(); break;
            case "backtoback": test.backToBack(); break;
            case "counts": test.refusedCounts(); break;
            case "forgetful": test.forgetfulHost(); break;
            default: throw new IllegalArgumentException("unknown case " + args[0]);
        }
        test.finish(args[0]);
    }

    /** What a host sees of a collage: its records (path, cell, ROI; not the keys) and its canvas. */
    private static String outcome(AndroidApiCalls api) {
        StringBuilder text = new StringBuilder();
        ImageROIInfo records = api.placements();
        for (int i = 0; records != null && i < records.count(); i++) {
            ImageROIInfo.Record r = records.get(i);
            text.append(r.path).append(Arrays.toString(Arrays.copyOf(r.values, 8))).append(';');
        }
        Savedbuffer canvas = api.canvas();
        if (canvas != null) {
            CRC32 crc = new CRC32();
            crc.update(canvas.GetBuffer().duplicate());
            text.append(" canvas ").append(Long.toHexString(crc.getValue()));
        }
        return text.toString();
    }

    /** Three photos starting at photo {@code first}. */
    private String[] photoSet(int first) {
        return new String[] {photo(first), photo(first + 1), photo(first + 2)};
    }

    private static int create(AndroidApiCalls api, String[] files) {
        return KalidoEngineLib.CreateCollage(api, new CollageConfig(files.length, WIDTH, HEIGHT,
                                                                    AndroidApiCalls.ARGB8888),
                                             files, 0, new int[files.length]);
    }

    private void waitForAll(List<AndroidApiCalls> apis, int answers, IntPredicate expected, String what)
            throws InterruptedException {
        for (int i = 0; i < apis.size(); i++) {
            int code = apis.get(i).awaitResponse(answers, TIMEOUT_MS);
            check(expected.test(code), "collage " + i + ": " + what + " answered " + code);
        }
    }

    /**
     * Twenty collages of ten different photo sets made, edited and ended at the same time: each
     * gets exactly its own answers, and its records and canvas are those of the same collage made
     * alone.
     */
    private void manyAtOnce() throws Exception {
        int sets = 10;
        String[] alone = new String[sets];
        for (int s = 0; s < sets; s++) {
            AndroidApiCalls api = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
            int handle = create(api, photoSet(s));
            check(handle != 0 && api.awaitResponse(1, TIMEOUT_MS) == 2, "set " + s + " alone answers 2");
            check(KalidoEngineLib.SwapROI(handle, 0, 0, 2) && api.awaitResponse(2, TIMEOUT_MS) == 8,
                  "set " + s + " alone swaps");
            alone[s] = outcome(api);
            check(KalidoEngineLib.DoDeInit(handle) && api.awaitResponse(3, TIMEOUT_MS) == 3, "set " + s + " ends");
        }
        List<AndroidApiCalls> apis = new ArrayList<>();
        int[] handles = new int[COLLAGES_AT_ONCE];
        for (int i = 0; i < COLLAGES_AT_ONCE; i++) {
            apis.add(new AndroidApiCalls(AndroidApiCalls.ARGB8888));
            handles[i] = create(apis.get(i), photoSet(i % sets));
            check(handles[i] != 0, "collage " + i + " gets a handle");
        }
        System.gc();   // collects whatever a collage's objects lost, while the engines still draw
        waitForAll(apis, 1, code -> code == 2, "create");
        for (int i = 0; i < COLLAGES_AT_ONCE; i++) {
            check(KalidoEngineLib.SwapROI(handles[i], 0, 0, 2), "collage " + i + " swap is posted");
        }
        System.gc();
        waitForAll(apis, 2, code -> code == 8, "swap");
        for (int i = 0; i < COLLAGES_AT_ONCE; i++) {
            check(outcome(apis.get(i)).equals(alone[i % sets]),
                  "collage " + i + " shows what its photos show alone");
            check(KalidoEngineLib.DoDeInit(handles[i]), "collage " + i + " de-init is posted");
        }
        waitForAll(apis, 3, code -> code == 3, "de-init");
        Thread.sleep(200);   // any answer sent to the wrong collage would have arrived by now
        for (int i = 0; i < COLLAGES_AT_ONCE; i++) {
            check(apis.get(i).responses().equals(Arrays.asList(2, 8, 3)),
                  "collage " + i + " got exactly its own answers, got " + apis.get(i).responses());
        }
    }

    /** One edit as the host posts it, and the answer it must get. */
    private interface Edit {
        boolean post(int handle);
    }

    private void backToBack() throws Exception {
        String replacement = photo(5);
        Edit[] edits = {
            h -> KalidoEngineLib.SwapROI(h, 0, 0, 2),
            h -> KalidoEngineLib.ResizeRoiAndRecreateCollage(h, 0, 1, -20),
            h -> KalidoEngineLib.TranslateRoiAndRecreateCollage(h, 0, 1, 4, 4),
            h -> KalidoEngineLib.ReplaceROI(h, 0, 2, replacement),
            h -> KalidoEngineLib.SwapROI(h, 0, 0, 7),
            h -> KalidoEngineLib.SwapROI(h, 0, 1, 2),
        };
        List<Integer> expected = Arrays.asList(2, 8, 10, 9, 11, 16, 8, 3);
        String[] files = photoSet(0);

        AndroidApiCalls waiting = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
        int first = create(waiting, files);
        check(first != 0 && waiting.awaitResponse(1, TIMEOUT_MS) == 2, "the collage made one edit at a time answers 2");
        for (int k = 0; k < edits.length; k++) {
            check(edits[k].post(first), "edit " + k + " is posted");
            check(waiting.awaitResponse(k + 2, TIMEOUT_MS) == expected.get(k + 1), "edit " + k + " on its own");
        }
        String oneAtATime = outcome(waiting);

        AndroidApiCalls api = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
        int handle = create(api, files);
        check(handle != 0 && api.awaitResponse(1, TIMEOUT_MS) == 2, "the collage answers 2");
        for (int k = 0; k < edits.length; k++) {
            check(edits[k].post(handle), "edit " + k + " is posted without waiting");
        }
        check(KalidoEngineLib.DoDeInit(handle), "the de-init is posted right after them");
        check(api.awaitResponse(expected.size(), TIMEOUT_MS) == 3, "the de-init is answered last");
        check(api.responses().equals(expected), "every edit gets its own answer in order, got " + api.responses());
        check(outcome(api).equals(oneAtATime), "the edits end as when made one at a time");
        check(KalidoEngineLib.DoDeInit(first) && waiting.awaitResponse(expected.size(), TIMEOUT_MS) == 3,
              "the first collage ends");
    }

    /** A host that keeps neither its canvas nor its decoded photos once it handed them over. */
    static final class ForgetfulHost extends AndroidApiCalls {
        ForgetfulHost() {
            super(AndroidApiCalls.ARGB8888);
        }

        @Override
        public NativeBuffer DecodeFile(String path) {
            NativeBuffer photo = super.DecodeFile(path);
            forgetDecoded();
            return photo;
        }

        @Override
        void keepCanvas(Savedbuffer buffer) {}
    }

    /**
     * The collage keeps the canvas and the photos it uses, whatever its host drops: collections while
     * the engine draws and reads them free nothing it still needs.
     */
    private void forgetfulHost() throws Exception {
        ForgetfulHost host = new ForgetfulHost();
        int handle = create(host, photoSet(0));
        check(handle != 0 && host.awaitResponse(1, TIMEOUT_MS) == 2, "the collage is made");
        for (int k = 0; k < 8; k++) {
            System.gc();
            check(KalidoEngineLib.SwapROI(handle, 0, k % 3, (k + 1) % 3), "swap " + k + " is posted");
            check(host.awaitResponse(k + 2, TIMEOUT_MS) == 8, "swap " + k + " is answered 8");
        }
        check(KalidoEngineLib.DoDeInit(handle) && host.awaitResponse(10, TIMEOUT_MS) == 3, "the collage ends");
    }

    /** Counts the bridge refuses before anything starts; each logs its reason (checked by the runner). */
    private void refusedCounts() throws Exception {
        AndroidApiCalls api = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
        String[] three = photoSet(0);
        for (int shown : new int[] {Integer.MAX_VALUE, 10000, 4}) {
            CollageConfig config = new CollageConfig(shown, WIDTH, HEIGHT, AndroidApiCalls.ARGB8888);
            check(KalidoEngineLib.CreateCollage(api, config, three, 0, new int[3]) == 0,
                  shown + " photos shown of three files is refused");
        }
        String[] many = new String[101];
        for (int i = 0; i < many.length; i++) {
            many[i] = photo(i);
        }
        CollageConfig most = new CollageConfig(many.length, WIDTH, HEIGHT, AndroidApiCalls.ARGB8888);
        check(KalidoEngineLib.CreateCollage(api, most, many, 0, new int[many.length]) == 0,
              "101 photos shown is refused");
        CollageConfig two = new CollageConfig(2, WIDTH, HEIGHT, AndroidApiCalls.ARGB8888);
        check(KalidoEngineLib.CreateCollage(api, two, null, 0, null) == 0, "no file array is refused");
        check(api.responses().isEmpty(), "refused requests are never answered");
        int handle = KalidoEngineLib.CreateCollage(api, two, three, 0, new int[3]);
        check(handle != 0 && api.awaitResponse(1, TIMEOUT_MS) == 2, "two photos shown of three still make a collage");
        ByteBuffer canvas = api.canvas() == null ? null : api.canvas().GetBuffer();
        check(canvas != null && canvas.isDirect(), "the collage has its canvas");
        check(KalidoEngineLib.DoDeInit(handle) && api.awaitResponse(2, TIMEOUT_MS) == 3, "the collage ends");
    }
}
