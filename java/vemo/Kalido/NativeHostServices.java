package vemo.Kalido;

import java.lang.ref.Cleaner;

/**
 * Host services backed by the project's native desktop host (libplexa_jnihost.so): JPEG through
 * libjpeg, reduced for the canvas, PNG through libpng, HEIC and AVIF through the HEIF module and the
 * other formats through the imgcodecs module; the orientation from the file's EXIF tag or HEIF
 * rotation and mirror boxes; and the native face search. Pass it wherever an {@link AndroidApiCalls}
 * goes. Responses, canvas and placement records behave exactly as there.
 *
 * <p>The decoded photos live in native memory, wrapped in direct buffers, until the engine answers
 * the collage's de-init (3): they are released then, so a photo's buffer must not be read after it.
 * {@link #prefetch} lets the native host decode the photos and search their faces on every core
 * before {@code CreateCollage} asks for them. One collage at a time per object; {@link #close}
 * frees the native host (also done when the object is collected).
 */
public class NativeHostServices extends AndroidApiCalls implements AutoCloseable {
    static {
        System.loadLibrary("plexa_jnihost");
    }

    private static final Cleaner CLEANER = Cleaner.create();

    /** The native host, destroyed once, by close or by the cleaner. */
    private static final class NativeHost implements Runnable {
        private long handle = nativeCreate();

        synchronized long handle() {
            if (handle == 0) {
                throw new IllegalStateException("NativeHostServices is closed");
            }
            return handle;
        }

        @Override
        public synchronized void run() {
            if (handle != 0) {
                nativeDestroy(handle);
                handle = 0;
            }
        }
    }

    private final NativeHost host = new NativeHost();
    private final Cleaner.Cleanable cleanable = CLEANER.register(this, host);

    /**
     * Services for collages of {@code pixelFormat} on a {@code canvasWidth} x {@code canvasHeight}
     * canvas: a JPEG is decoded at the largest reduction (1/2, 1/4, 1/8) that still covers that canvas.
     */
    public NativeHostServices(int pixelFormat, int canvasWidth, int canvasHeight) {
        super(pixelFormat);
        nativeSetCanvasSize(host.handle(), canvasWidth, canvasHeight);
    }

    /**
     * Starts decoding {@code files} and, when {@code faces} is set, searching their faces, on every
     * core, ahead of the engine; returns at once. Call it with the files and angles about to be given
     * to {@code CreateCollage}; the engine's requests are then answered from that work.
     */
    public void prefetch(String[] files, int[] angles, boolean faces) {
        nativePrefetch(host.handle(), files, angles, pixelFormat(), faces);
    }

    @Override
    public NativeBuffer DecodeFile(String path) {
        NativeBuffer buffer = nativeDecode(host.handle(), path, pixelFormat());
        return buffer == null ? null : keepDecoded(path, buffer);
    }

    @Override
    public Object[] FaceDetect(String path, int key, int width, int height) {
        return nativeFaces(host.handle(), path, key, width, height, pixelFormat());
    }

    /** The faces of the photo of {@code path} decoded last, as it was decoded. */
    @Override
    public Object[] FaceDetect(String path) {
        NativeBuffer photo = lastDecoded(path);
        return photo == null ? null
            : FaceDetect(path, photo.getBufferKey(), photo.getBufferWidth(), photo.getBufferHeight());
    }

    @Override
    public int GetOrientation(String path, int key) {
        return nativeOrientation(host.handle(), path);
    }

    /** On the de-init's answer the engine no longer reads the photos: they are released first. */
    @Override
    public boolean response(int code) {
        if (code == 3) {
            forgetDecoded();
            nativeRelease(host.handle());
        }
        return super.response(code);
    }

    /** Frees the native host; no collage of this object may still run. */
    @Override
    public void close() {
        cleanable.clean();
    }

    private static native long nativeCreate();

    private static native void nativeDestroy(long host);

    private static native void nativeSetCanvasSize(long host, int width, int height);

    private static native void nativePrefetch(long host, String[] files, int[] angles, int format, boolean faces);

    private static native NativeBuffer nativeDecode(long host, String path, int format);

    private static native Object[] nativeFaces(long host, String path, int key, int width, int height, int format);

    private static native int nativeOrientation(long host, String path);

    private static native void nativeRelease(long host);
}
